#pragma once
// The sharing tail that ends every shareable record: the owner's id and the
// share state as the service sends it. Declared once here and spliced into
// each record's declaration; a null `share` or `sharedWith` reads as none.
#include "json/form.hpp"

namespace records {

template <class T>
constexpr auto share_tail()
{
    return json::fields(json::optional("ownerId", &T::ownerId), json::optional("share", &T::share),
                        json::optional("sharedWith", &T::sharedWith));
}

}  // namespace records
