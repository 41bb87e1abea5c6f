/*
 * The child's half of the document reader: it parses its options, puts limits on itself, extracts
 * the text and writes one tagged answer to standard output. The limits are set before the file is
 * touched, so the extraction runs under them. The answer is built whole in memory and written at
 * the end, so an exception during extraction leaves the output empty and shows as exit code 3; a
 * bad command line gives 2.
 */
#include "shell_documents/reader_side.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>

#include "shell_documents/extraction.hpp"
#include "shell_documents/reader_protocol.hpp"

namespace shell_documents {
namespace {

using namespace reader_protocol;

void write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

// Text without a leading number, or with one too large for 64 bits, gives 0.
std::uint64_t number_argument(std::string_view text)
{
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The high-water mark of this process's memory since it started its program.
std::uint64_t own_peak_memory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("VmHWM:"))
            continue;
        std::size_t digits = line.find_first_of("0123456789");
        // The kernel gives this value in kB: a line with 20480 returns 20480 * 1024 = 20,971,520
        // bytes.
        return digits == std::string::npos ? 0 : number_argument(std::string_view(line).substr(digits)) * 1024;
    }
    return 0;
}

void limit_myself(std::uint64_t memory_bytes, std::uint64_t cpu_seconds)
{
    if (cpu_seconds > 0) {
        // Reaching the soft limit raises SIGXCPU, and the hard limit one second later ends the
        // process with SIGKILL.
        rlimit cpu{cpu_seconds, cpu_seconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
    }
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves far more address space than it uses, so
    // sanitized builds go without this one limit.
    if (memory_bytes > 0) {
        // Past this limit allocations fail; in C++ code that surfaces as `std::bad_alloc`, which
        // `run_document_reader` turns into an exit code.
        rlimit memory{memory_bytes, memory_bytes};
        ::setrlimit(RLIMIT_AS, &memory);
    }
#else
    (void)memory_bytes;
#endif
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
}

}  // namespace

int run_document_reader(int argc, char** argv)
{
    std::uint64_t memory_bytes = 0;
    std::uint64_t cpu_seconds = 0;
    bool report_peak = false;
    int at = 1;
    for (; at < argc; ++at) {
        std::string_view argument = argv[at];
        if (argument == "--")
            break;
        if (argument == "--report-peak")
            report_peak = true;
        else if (argument == "--memory-bytes" && at + 1 < argc)
            memory_bytes = number_argument(argv[++at]);
        else if (argument == "--cpu-seconds" && at + 1 < argc)
            cpu_seconds = number_argument(argv[++at]);
    }
    // `at` must stand on `--` with exactly one argument, the path, after it. If the loop found no
    // `--`, `at` equals `argc` and this returns 2 as well.
    if (at + 2 != argc)
        return 2;
    limit_myself(memory_bytes, cpu_seconds);
    std::string answer;
    try {
        DocumentOutcome outcome = extract_in_this_process(argv[at + 1]);
        if (std::holds_alternative<NotADocument>(outcome))
            answer = not_a_document_tag;
        else if (auto* text = std::get_if<DocumentText>(&outcome))
            answer = text_tag + text->text;
        else
            answer = failure_tag + std::get<DocumentFailure>(outcome).message;
    } catch (...) {
        // Out of memory, or a library's own failure: the caller says the file
        // could not be handled.
        return 3;
    }
    // Measured after extraction so that the peak covers it, and put ahead of the tag because the
    // parent strips this first line before it looks at the tag.
    if (report_peak)
        answer.insert(0, std::to_string(own_peak_memory()) + "\n");
    write_all(STDOUT_FILENO, answer);
    // Straight out: nothing the libraries left behind needs tidying.
    ::_exit(0);
}

}  // namespace shell_documents
