#pragma once

#include "Record.h"

#include <type_traits>

#ifndef Q_MOC_RUN

namespace Velmora::Core {

/// The record `theirs` with what `mine` changed against `base`, for a writer that started from `base`
/// while someone else wrote `theirs`: every stored member in which `mine` differs from `base` comes from
/// `mine`, every other one from `theirs`. A nested record is merged member by member, so that two
/// writers who changed different parts of it both keep their change; any other member, an optional
/// record included, is one value and taken whole, so that parts that belong together (a server and its
/// password) never come from two writers.
template <DescribedRecord R> R MergeChanges(const R& base, const R& mine, const R& theirs) {
    R merged = theirs;
    const auto one = [&](const auto& member) {
        // Derived members are functions; only data members are stored.
        if constexpr (std::is_member_object_pointer_v<std::remove_cvref_t<decltype(member.Pointer)>>) {
            const auto& before = base.*member.Pointer;
            const auto& after = mine.*member.Pointer;
            auto& result = merged.*member.Pointer;
            if constexpr (DescribedRecord<std::remove_cvref_t<decltype(after)>>)
                result = MergeChanges(before, after, result);
            else if (!(after == before))
                result = after;
        }
    };
    std::apply([&](const auto&... members) { (one(members), ...); }, RecordDescription<R>::Members);
    return merged;
}

} // namespace Velmora::Core

#endif // Q_MOC_RUN
