#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace Ordavin {

/// The options of the medicine library; the work environment sets only the data folder.
struct BibliotheksOptionen {
    /// The library's data folder, created when the library is built.
    std::string Datenordner;
    std::string Sprache = "de";

    bool operator==(const BibliotheksOptionen&) const = default;
};

/// What the library holds at the moment.
struct BibliotheksStand {
    /// No shelf loaded, or no article in them.
    bool Leer = true;

    bool operator==(const BibliotheksStand&) const = default;
};

/// The bridge to the medicine library as far as the work environment builds, starts and closes it.
/// Until the library client is part of the program this bridge loads no shelves: the library stays
/// empty, and a shelf handed to it is refused with a message.
class WikiBibliothek {
public:
    /// Creates the data folder; nothing is loaded before `Starten`.
    explicit WikiBibliothek(BibliotheksOptionen optionen);
    WikiBibliothek(const WikiBibliothek&) = delete;
    WikiBibliothek& operator=(const WikiBibliothek&) = delete;
    virtual ~WikiBibliothek() = default;

    const BibliotheksOptionen& Optionen() const { return optionen_; }

    /// Loads the installed shelves.
    virtual void Starten(std::stop_token stop);
    virtual BibliotheksStand Stand() const;
    /// Installs a shelf file and reloads; the message of a failure, none on success.
    virtual std::optional<std::string> RegalEinspielen(const std::filesystem::path& datei,
                                                       std::stop_token stop);
    /// Closes the library's readers.
    virtual void Dispose();

protected:
    /// For stand-ins in tests that keep no folder.
    WikiBibliothek() = default;

private:
    BibliotheksOptionen optionen_;
};

} // namespace Ordavin
