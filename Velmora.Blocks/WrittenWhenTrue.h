#pragma once

namespace Velmora::Blocks {

/// Member access for a record description: a bool member that block JSON writes only while it is
/// true, and reads whether true or false.
template <typename R> struct WrittenWhenTrue {
    bool R::*Pointer;

    bool operator()(const R& record) const { return record.*Pointer; }
};

} // namespace Velmora::Blocks
