#include <QString>
#include <QStringList>

#include "app/command_line.h"
#include "app/command_runner.h"
#include "features/shell/desktop_agent.h"

int main(int argc, char** argv) {
    // Decided before any application object exists: only the agent itself
    // needs a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const vireo::CommandLine command = vireo::CommandLine::parse(arguments);
    if (command.startsAgent()) return vireo::runDesktopAgent(argc, argv, command);
    return vireo::runCommandLine(argc, argv);
}
