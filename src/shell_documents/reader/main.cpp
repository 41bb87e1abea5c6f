/*
 * Passes the command line to the document reader and returns its exit code.
 */
#include "shell_documents/reader_side.hpp"

int main(int argc, char** argv) { return shell_documents::run_document_reader(argc, argv); }
