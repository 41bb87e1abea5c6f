#pragma once
// How the document reader answers: the first byte says which outcome follows,
// and the rest is the text or the failure's sentence.
namespace shell_documents::reader_protocol {

inline constexpr char not_a_document_tag = 'N';
inline constexpr char text_tag = 'T';
inline constexpr char failure_tag = 'F';

}  // namespace shell_documents::reader_protocol
