#pragma once
// Ctrl-C and termination requests: noted by a signal handler, acted on by the run, which
// stops, removes what it wrote and exits with 130.
namespace tubeoff::cli {

void installInterruptHandlers();
bool interruptRequested();
// Throws Interrupted when a request has arrived.
void throwIfInterrupted();

}  // namespace tubeoff::cli
