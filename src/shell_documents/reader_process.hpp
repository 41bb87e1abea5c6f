#pragma once
// Documents are read by a separate reader process (zintra-document-reader)
// that lives under limits of memory and processor time and is ended when it
// takes too long, so a crafted file can make it fail but never crash or hang
// the program.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "shell_documents/document_outcome.hpp"

namespace shell_documents {

struct ReaderLimits {
    std::uint64_t memory_bytes = std::uint64_t{1} << 30;
    std::uint32_t cpu_seconds = 30;
    std::chrono::milliseconds time_limit{45'000};
};

inline constexpr std::string_view reader_program_name = "zintra-document-reader";

// The reader beside the running program, or where ZINTRA_DOCUMENT_READER names it.
std::filesystem::path reader_program();

// What the reader process used, for measuring it.
struct ReaderUsage {
    std::uint64_t peak_memory_bytes = 0;
    std::chrono::microseconds cpu_time{0};
};

// Not a document (decided here, from the first bytes), the document's text, or
// the sentence that says why it could not be read. `usage`, when given, receives
// what the reader process used.
DocumentOutcome extract_document_text(const std::filesystem::path& path, const ReaderLimits& limits = {},
                                      ReaderUsage* usage = nullptr);

}  // namespace shell_documents
