#pragma once
// Office parts may be written in UTF-16, which a byte-order mark announces.
#include <string>

namespace shell_documents {

// The part's bytes in UTF-8 when a byte-order mark says how they are encoded:
// UTF-16 of either order is transcoded (a lone surrogate or a trailing odd
// byte becomes U+FFFD) and a UTF-8 mark is dropped. Bytes without a mark are
// returned as they are.
std::string without_byte_order_mark(std::string bytes);

}  // namespace shell_documents
