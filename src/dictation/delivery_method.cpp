#include "dictation/delivery_method.hpp"

namespace dictation {

DeliveryMethod delivery_method(std::string_view text)
{
    return text == "keystrokes" ? DeliveryMethod::keystrokes : DeliveryMethod::paste;
}

}  // namespace dictation
