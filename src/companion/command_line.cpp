/*
 * Turns the exceptions by which CLI11 ends a parse into a returned CommandLine; nothing here
 * prints or exits.
 */
#include "companion/command_line.h"

#include "version.h"

namespace mousewav {

CommandLine parse_command_line(CLI::App& app, const std::string& name, int argc,
                               const char* const* argv) {
    app.name(name);
    app.set_version_flag("--version", name + " " + kVersion, "Print the version and exit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return CommandLine{false, 0, app.help()};
    } catch (const CLI::CallForVersion& version) {
        // what() carries the text given to set_version_flag, which has no line end.
        return CommandLine{false, 0, std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError& error) {
        // CallForHelp and CallForVersion derive from ParseError too, so this handler must stay
        // last, or --help would end with 2.
        return CommandLine{false, kUsageExitCode,
                           name + ": " + error.what() + "\n" + app.help()};
    }
    return CommandLine{true, 0, {}};
}

}  // namespace mousewav
