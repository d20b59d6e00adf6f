#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Testhilfe {

/// The text cut short, or a few of its bytes changed, inserted or removed, the new bytes taken from
/// `noise`. `below(n)` draws a number under n (0 for 0) from the caller's seeded generator, so that a
/// fuzz run repeats itself exactly.
template <typename Below> std::string Beschaedigt(std::string text, Below&& below, std::string_view noise) {
    switch (below(4)) {
    case 0:
        return text.substr(0, below(text.size() + 1));
    case 1:
        for (auto n = below(4) + 1; n > 0 && !text.empty(); --n)
            text[below(text.size())] = noise[below(noise.size())];
        return text;
    case 2:
        for (auto n = below(4) + 1; n > 0; --n)
            text.insert(below(text.size() + 1), 1, noise[below(noise.size())]);
        return text;
    default:
        for (auto n = below(4) + 1; n > 0 && !text.empty(); --n)
            text.erase(below(text.size()), below(8) + 1);
        return text;
    }
}

} // namespace Testhilfe
