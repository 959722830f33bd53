#pragma once

#include <QStringList>
#include <functional>

#include "app/platform/ProgressControl.h"

namespace corvala::testing {

// A progress control driven by a test or benchmark: it counts the pumps, can run a
// step at each, and can cancel at a chosen pump as the user's Cancel would.
class TFakeProgress : public TProgressControl {
  public:
    int cancelAtPump = 0;  // 0: never
    int pumps = 0;
    bool running = true;
    QStringList messages;
    std::function<void(int)> onPump;

    void Show() override { running = true; }
    void Close() override { running = false; }
    bool Running() const override { return running; }
    void SetMessage(const QString& text) override { messages.append(text); }
    void SetProgress(int) override {}
    void HideProgress() override {}
    void BringToFront() override {}
    void ProcessMessages() override {
        ++pumps;
        if (onPump) {
            onPump(pumps);
        }
        if (pumps == cancelAtPump) {
            running = false;
        }
    }
};

}  // namespace corvala::testing
