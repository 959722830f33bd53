#pragma once

class QSettings;

namespace corvala {

class T_Main;
class T_Options;

// What Corvala remembers from one run to the next: the last folder, rows,
// columns, font, every check box of the options dialog, the printer with its
// paper and orientation, the main window's geometry and the splitter.
// Settings are kept where QSettings keeps them on Linux
// (~/.config/corvala/corvala.conf); tests pass a file of their own.

// Puts the remembered values into the windows, before they are shown. A
// value that no longer applies (a folder or printer that is gone, a number
// out of range, a font that is not installed) is passed over silently and
// the control keeps its default. True when the window's size and place were
// restored.
bool RestoreSettings(QSettings& settings, T_Main& main, T_Options& options);

// Writes the windows' current values.
void SaveSettings(QSettings& settings, const T_Main& main, const T_Options& options);

}  // namespace corvala
