#pragma once

// Start-up chores of a well-behaved program, done before anything else runs.
//
// Standard input, output and error that the program was started without (closed descriptors
// 0-2) are opened on the null device: otherwise the first file or connection the program
// opens takes their number, and a message meant for standard error is written into it.
// A message to a pipe whose reader has gone fails with an error instead of killing the
// process (SIGPIPE is ignored).
void PrepareStandardStreams();
