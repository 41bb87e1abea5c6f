#pragma once
// The document reader process's side: the limits it is given applied to
// itself, the document read in this process and the outcome written to
// standard output.

namespace shell_documents {

// Returns the exit status.
int run_document_reader(int argc, char** argv);

}  // namespace shell_documents
