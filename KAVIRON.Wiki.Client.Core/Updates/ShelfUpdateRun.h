#pragma once

#include <Velmora.Core/Record.h>
#include <Velmora.Core/Time.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// The result of one update run.
struct ShelfUpdateRun {
    Velmora::Core::Instant StartedAt{};
    Velmora::Core::Instant FinishedAt{};
    /// Labels of the releases installed in this run, in install order.
    std::vector<std::string> Installed;
    /// One German line per problem.
    std::vector<std::string> Errors;
    /// German summary.
    std::string Message;

    bool Succeeded() const { return Errors.empty(); }

    bool operator==(const ShelfUpdateRun&) const = default;
};

/// What the shelf updater is doing, for display. Never changed in place: each change is a new value.
struct ShelfUpdaterStatus {
    bool IsRunning = false;
    std::optional<std::string> Activity;
    std::optional<ShelfUpdateRun> LastRun;
    /// When the background schedule plans the next check.
    std::optional<Velmora::Core::Instant> NextRunAt;

    bool operator==(const ShelfUpdaterStatus&) const = default;
};

} // namespace KAVIRON::Wiki::Client::Core::Updates

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Updates::ShelfUpdateRun> {
    using R = KAVIRON::Wiki::Client::Core::Updates::ShelfUpdateRun;
    static constexpr std::string_view Name = "ShelfUpdateRun";
    static constexpr auto Members = std::tuple{
        Member("StartedAt", &R::StartedAt), Member("FinishedAt", &R::FinishedAt),
        Member("Installed", &R::Installed), Member("Errors", &R::Errors), Member("Message", &R::Message)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Client::Core::Updates::ShelfUpdaterStatus> {
    using S = KAVIRON::Wiki::Client::Core::Updates::ShelfUpdaterStatus;
    static constexpr std::string_view Name = "ShelfUpdaterStatus";
    static constexpr auto Members =
        std::tuple{Member("IsRunning", &S::IsRunning), Member("Activity", &S::Activity),
                   Member("LastRun", &S::LastRun), Member("NextRunAt", &S::NextRunAt)};
};

} // namespace Velmora::Core
