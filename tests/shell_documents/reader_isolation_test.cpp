// The libraries that parse untrusted documents are loaded by the document
// reader alone, never by the program that starts it.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// Every library the dynamic loader would load for `program`, as `ldd` lists
// them, without running the program.
std::string loaded_libraries(const std::string& program)
{
    const std::string command = "LD_TRACE_LOADED_OBJECTS=1 '" + program + "'";
    FILE* listing = ::popen(command.c_str(), "r");
    if (listing == nullptr)
        return {};
    std::string libraries;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, listing)) > 0;)
        libraries.append(buffer, got);
    ::pclose(listing);
    return libraries;
}

TEST(DocumentReaderIsolation, OnlyTheReaderLoadsThePdfAndArchiveLibraries)
{
    const std::string reader = loaded_libraries(ZINTRA_DOCUMENT_READER_PATH);
    ASSERT_NE(reader.find("libc.so"), std::string::npos) << "no listing for the reader: " << reader;
    const std::string program = loaded_libraries(ZINTRA_PROGRAM_PATH);
    ASSERT_NE(program.find("libc.so"), std::string::npos) << "no listing for the program: " << program;
    for (const char* library : {"libpoppler", "libzip.so"}) {
        EXPECT_NE(reader.find(library), std::string::npos) << library;
        EXPECT_EQ(program.find(library), std::string::npos) << library << " is loaded by the program";
    }
}

}  // namespace
