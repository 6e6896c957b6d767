#include "mousestat/double_click.h"

#include <exception>
#include <string>

#include "mouse_log/mouse_log.h"
#include "mousestat/run.h"
#include "platform/companion_platform.h"

namespace mousewav {
namespace {

// The box's caption names the program: its lines need not.
std::string without_name(const std::string& said) {
    const std::string prefix = std::string(kMousestatName) + ": ";
    std::string text;
    std::size_t start = 0;
    while (start < said.size()) {
        std::size_t end = said.find('\n', start);
        end = end == std::string::npos ? said.size() : end + 1;
        const std::size_t skip = said.compare(start, prefix.size(), prefix) == 0 ? prefix.size() : 0;
        text.append(said, start + skip, end - start - skip);
        start = end;
    }
    return text;
}

}  // namespace

bool started_by_double_click(int argc, bool own_console) { return argc == 1 && own_console; }

int run_double_click() {
    // Its window would stand empty behind the box: the box says all.
    platform::leave_console();
    const char* const arguments[] = {kMousestatName, "--html", kDoubleClickPage, kMouseLogName};
    std::string said;
    int code = kMousestatFailure;
    try {
        code = run_mousestat(4, arguments, &said);
    } catch (const std::exception& error) {
        // Nothing the run expects ends here; memory running out could. With
        // no console left, the box is the only place to say it.
        said += std::string(error.what()) + "\n";
    }
    std::string text = without_name(said);
    if (code != 0) {
        text += std::string("\nStarted on its own, mousestat reads the ") + kMouseLogName +
                " in its folder and writes its page, " + kDoubleClickPage +
                ", beside it. In a command prompt, mousestat --help lists what else it does.";
        platform::show_companion_message(text.c_str(), kMousestatName, platform::MessageIcon::error);
        return code;
    }
    if (platform::open_in_shell(kDoubleClickPage)) {
        text += std::string("\nThe plots are in ") + kDoubleClickPage + ", beside " +
                kMouseLogName + ".";
    } else {
        text += std::string("\nThe plots are in ") + kDoubleClickPage + ", beside " +
                kMouseLogName + "; it could not be opened: " + platform::last_error_text();
    }
    platform::show_companion_message(text.c_str(), kMousestatName,
                                     platform::MessageIcon::information);
    return code;
}

}  // namespace mousewav
