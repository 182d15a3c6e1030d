// Standard output and error on POSIX systems: a terminal takes UTF-8 as it is.
#include "io/console.h"

namespace tarnwick
{

struct ConsoleStreams::Parts
{
};

ConsoleStreams::ConsoleStreams() = default;
ConsoleStreams::~ConsoleStreams() = default;

ParentConsole::ParentConsole() = default;
ParentConsole::~ParentConsole() = default;

} // namespace tarnwick
