#pragma once

#include <QString>

namespace corvala {

// What a long operation (build, page drawing, printing) needs of the
// progress dialog: its message, its gauge, and whether the user has
// cancelled. The dialog implements it; tests and batch runs supply their own.
class TProgressControl {
  public:
    virtual ~TProgressControl() = default;

    // Shows the dialog; Running becomes true if it was hidden.
    virtual void Show() = 0;
    // Hides the dialog; Running becomes false.
    virtual void Close() = 0;
    virtual bool Running() const = 0;

    virtual void SetMessage(const QString& text) = 0;
    // Shows the gauge if hidden; the value is kept within 0 to 100.
    virtual void SetProgress(int percent) = 0;
    // Gauge back to 0 and hidden.
    virtual void HideProgress() = 0;
    virtual void BringToFront() = 0;
    // Handles pending window events once, so the dialog repaints and its
    // Cancel button works while the operation goes on.
    virtual void ProcessMessages() = 0;
};

}  // namespace corvala
