// mousestat started as a double-click starts it: with no arguments, in a
// console made for it alone, which closes as soon as the program ends. It
// then reads the "mouse.bin" of its working directory (for a double-click,
// the program's folder), writes "mouse.html" beside it, asks the shell to
// open the page, and shows the summary or the failure in a box, which stays
// until the user closes it.
#pragma once

namespace mousewav {

inline constexpr char kDoubleClickPage[] = "mouse.html";

// Whether the run is a double-click's: no arguments but the program's name,
// and a console of its own (platform::has_own_console). From a command
// prompt or a script, with or without arguments, it is not.
bool started_by_double_click(int argc, bool own_console);

// That run: mousestat --html mouse.html mouse.bin, its words in a box, the
// page opened. Returns the run's exit code.
int run_double_click();

}  // namespace mousewav
