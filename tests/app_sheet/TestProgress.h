#pragma once

#include <vector>

#include "app/platform/ProgressControl.h"

namespace corvala::test {

// Records what a long operation does with the progress dialog; stops it
// ("Cancel") after a given number of event pumps.
class TTestProgress : public TProgressControl {
  public:
    void Show() override { running = true; }
    void Close() override { running = false; }
    bool Running() const override { return running; }
    void SetMessage(const QString& text) override { messages.push_back(text); }
    void SetProgress(int percent) override {
        gaugeShown = true;
        gauge.push_back(percent);
    }
    void HideProgress() override {
        gaugeShown = false;
        ++hides;
    }
    void BringToFront() override {}
    void ProcessMessages() override {
        ++pumps;
        if (cancelAfterPumps >= 0 && pumps > cancelAfterPumps) {
            running = false;
        }
    }

    bool running = true;
    bool gaugeShown = false;
    int hides = 0;
    int pumps = 0;
    int cancelAfterPumps = -1;
    std::vector<int> gauge;
    std::vector<QString> messages;
};

}  // namespace corvala::test
