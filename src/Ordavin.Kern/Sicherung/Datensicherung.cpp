#include "Datensicherung.h"

#include "ArchivInDatei.h"
#include "SicherungsFehler.h"
#include "Zurueckspielsperre.h"

#include <Ordavin.Kern/Datenbank/Fehlertext.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/Record.h>
#include <Velmora.Core/TemporaryFileAt.h>
#include <Velmora.Core/Time.h>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <zip.h>

namespace Ordavin::Kern::Sicherung {
namespace {

namespace fs = std::filesystem;
using Datenbank::BsonDokument;
using Datenbank::MongoDatenbank;

constexpr std::string_view Manifestname = "sicherung.json";
constexpr std::string_view Endung = ".bson";
constexpr std::size_t Stapel = 500;
constexpr std::int32_t KleinsteLaenge = 5;
constexpr std::int32_t GroessteLaenge = 16 * 1024 * 1024;
// Deflate's balanced level, zlib's default. libzip reads 0 as its best level, 9, which costs the backup four
// times the processor time of this level for an archive about an eighth smaller.
constexpr zip_uint32_t Stufe = 6;

const char* const NichtLesbar = "Die Datei ließ sich nicht als Sicherung lesen. Ist sie vollständig kopiert?";
const char* const KeineSicherung = "Diese Datei ist keine Sicherung von Ordavin.";
const char* const Neuer =
    "Diese Sicherung stammt von einer neueren Fassung von Ordavin. Bitte erst Ordavin aktualisieren.";
const char* const EndeImPraefix = "Die Sicherung ist beschädigt (Datei endet mitten in einem Eintrag).";
const char* const UngueltigeLaenge = "Die Sicherung ist beschädigt (ungültige Länge eines Eintrags).";
const char* const Unvollstaendig =
    "Die Sicherung ist beschädigt (ein Eintrag ist unvollständig). Bitte eine andere Sicherung nehmen.";

std::string UngueltigerEintrag(std::string_view eintrag) {
    return "Die Sicherung enthält einen ungültigen Eintrag „" + std::string(eintrag) +
           "“ und wird nicht zurückgespielt.";
}

struct ArchivVerwerfen {
    void operator()(zip_t* archiv) const { zip_discard(archiv); }
};
using Archiv = std::unique_ptr<zip_t, ArchivVerwerfen>;

struct EintragSchliessen {
    void operator()(zip_file_t* eintrag) const { zip_fclose(eintrag); }
};
using Eintrag = std::unique_ptr<zip_file_t, EintragSchliessen>;

/// A failure of libzip in its own words.
class ZipFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string ZipText(zip_error_t* fehler) {
    return zip_error_strerror(fehler);
}

Archiv ZumLesenOeffnen(const fs::path& datei) {
    int code = 0;
    // The CRC of an entry covers its data only: a damaged name or size in the central directory shows
    // only where it differs from the entry's own header.
    zip_t* archiv = zip_open(datei.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archiv == nullptr) {
        zip_error_t fehler;
        zip_error_init_with_code(&fehler, code);
        const auto text = ZipText(&fehler);
        zip_error_fini(&fehler);
        throw ZipFehler(datei.string() + ": " + text);
    }
    return Archiv(archiv);
}

Eintrag EintragOeffnen(zip_t* archiv, zip_uint64_t index) {
    zip_file_t* eintrag = zip_fopen_index(archiv, index, 0);
    if (eintrag == nullptr)
        throw ZipFehler(ZipText(zip_get_error(archiv)));
    return Eintrag(eintrag);
}

// One read of an entry; a failure of the inflater or the checksum is a damaged entry.
std::size_t EintragLesen(zip_file_t* eintrag, std::uint8_t* ziel, std::size_t laenge) {
    const auto gelesen = zip_fread(eintrag, ziel, laenge);
    if (gelesen < 0)
        throw ZipFehler(ZipText(zip_file_get_error(eintrag)));
    return static_cast<std::size_t>(gelesen);
}

std::string JetztText() {
    const auto jetzt = Velmora::Core::LocalNow();
    const auto tag = std::chrono::floor<std::chrono::days>(jetzt);
    const Velmora::Core::TimeOfDay zeit(std::chrono::duration_cast<std::chrono::seconds>(jetzt - tag));
    return Velmora::Core::Json::DateText(std::chrono::year_month_day(tag)) + " " +
           Velmora::Core::Json::TimeText(zeit);
}

[[noreturn]] void Systemfehler(const std::string& was, const fs::path& pfad) {
    throw fs::filesystem_error(was, pfad, std::error_code(errno, std::generic_category()));
}

// Creates the missing folders of `ordner`, each readable by the owner only: they will hold patient data.
void OrdnerAnlegen(const fs::path& ordner) {
    if (ordner.empty() || fs::is_directory(ordner))
        return;
    OrdnerAnlegen(ordner.parent_path());
    if (::mkdir(ordner.c_str(), 0700) != 0 && errno != EEXIST)
        Systemfehler("Ordner nicht anlegbar", ordner);
}

// The part file beside the archive, made anew under a name of its own that nobody can name ahead and for
// the owner only: the nightly run is root's, and whatever lies in the folder, a link or the leftover of an
// earlier run, is never written through nor taken up.
Velmora::Core::TemporaryFileAt TeilAnlegen(int ordner, const fs::path& ziel) {
    try {
        return Velmora::Core::TemporaryFileAt(ordner, ziel.filename().string(), ".teil", 0600);
    } catch (const std::system_error& fehler) {
        throw fs::filesystem_error("Sicherung nicht anlegbar", ziel, fehler.code());
    }
}

// What the sources of one archive share: the counts, and the first failure inside a callback, which
// libzip only sees as "-1" and which the writer raises again unchanged after zip_close.
struct Schreibstand {
    const MongoDatenbank* datenbank;
    std::stop_token stop;
    SammlungsZaehlung zaehlung;
    std::size_t sammlungen = 0;
    std::exception_ptr fehler;
    const std::optional<std::string>* version;
    const std::optional<std::string>* rechner;
};

// The base of the callback sources: libzip opens each once, reads it to its end, and closes it.
class Quelle {
public:
    explicit Quelle(Schreibstand& stand) : stand_(stand) { zip_error_init(&fehler_); }
    Quelle(const Quelle&) = delete;
    Quelle& operator=(const Quelle&) = delete;
    virtual ~Quelle() { zip_error_fini(&fehler_); }

    static zip_int64_t Rueckruf(void* zustand, void* daten, zip_uint64_t laenge, zip_source_cmd_t befehl) {
        auto& quelle = *static_cast<Quelle*>(zustand);
        try {
            return quelle.Ausfuehren(daten, laenge, befehl);
        } catch (...) {
            if (!quelle.stand_.fehler)
                quelle.stand_.fehler = std::current_exception();
            zip_error_set(&quelle.fehler_, ZIP_ER_CANCELLED, 0);
            return -1;
        }
    }

protected:
    virtual void Oeffnen() = 0;
    virtual std::size_t Lesen(std::uint8_t* ziel, std::size_t laenge) = 0;
    virtual void Schliessen() = 0;

    Schreibstand& stand_;

private:
    zip_int64_t Ausfuehren(void* daten, zip_uint64_t laenge, zip_source_cmd_t befehl) {
        switch (befehl) {
        case ZIP_SOURCE_OPEN:
            // Each source streams from the database once; a second pass would read other data.
            if (geoeffnet_)
                throw std::logic_error("Ein Eintrag der Sicherung wurde zweimal gelesen.");
            geoeffnet_ = true;
            Velmora::Core::ThrowIfStopRequested(stand_.stop);
            Oeffnen();
            return 0;
        case ZIP_SOURCE_READ: {
            Velmora::Core::ThrowIfStopRequested(stand_.stop);
            const auto n = Lesen(static_cast<std::uint8_t*>(daten), static_cast<std::size_t>(laenge));
            groesse_ += n;
            if (n == 0)
                ende_ = true;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            if (ende_)
                Schliessen();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(daten);
            zip_stat_init(st);
            st->mtime = ::time(nullptr);
            st->valid |= ZIP_STAT_MTIME;
            if (ende_) {
                st->size = groesse_;
                st->valid |= ZIP_STAT_SIZE;
            }
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&fehler_, daten, laenge);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&fehler_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    zip_error_t fehler_;
    bool geoeffnet_ = false;
    bool ende_ = false;
    std::uint64_t groesse_ = 0;
};

// Reads the collections' documents on a thread of its own, one collection after the other and ahead of
// the compressor, so that the server's answers overlap deflate and checksum: within a collection the wait
// for the next batch, and at the end of a collection the server's first answer for the next one, which
// comes only after it has gone through that collection. The stock is shared by all collections: at most
// Vorrat blocks of whole documents wait, which bounds the memory (the server's batches of up to 16 MiB
// fit). Each cursor lives and ends on that thread.
class Vorleser {
public:
    static constexpr std::size_t Blockgroesse = 1024 * 1024;
    static constexpr std::size_t Vorrat = 24;

    /// Documents of one collection; `Anzahl` is set on its last block, which may hold no bytes.
    struct Block {
        std::size_t Sammlung = 0;
        std::vector<std::uint8_t> Daten;
        std::optional<std::int64_t> Anzahl;
    };

    Vorleser(const MongoDatenbank& datenbank, std::vector<std::string> namen, std::stop_token stop)
        : weiterreichen_(std::move(stop), Anhalten{this}),
          faden_([this, &datenbank, namen = std::move(namen)] { Lesen(datenbank, namen); }) {}
    Vorleser(const Vorleser&) = delete;
    Vorleser& operator=(const Vorleser&) = delete;
    ~Vorleser() {
        Anhalten{this}();
        faden_.join();
    }

    /// The next block in collection order. Throws what the reading thread met once the blocks read before
    /// it are taken.
    Block Naechster() {
        std::unique_lock lock(mutex_);
        wecker_.wait(lock, [&] { return !bloecke_.empty() || ende_; });
        if (!bloecke_.empty()) {
            auto block = std::move(bloecke_.front());
            bloecke_.pop_front();
            wecker_.notify_all();
            return block;
        }
        if (fehler_)
            std::rethrow_exception(fehler_);
        throw std::logic_error("Die Sicherung las über ihre letzte Sammlung hinaus.");
    }

private:
    struct Anhalten {
        Vorleser* vorleser;
        void operator()() const {
            vorleser->anhalten_.request_stop();
            // Through the lock, so that the reader either sees the stop before it waits or is woken.
            { const std::scoped_lock lock(vorleser->mutex_); }
            vorleser->wecker_.notify_all();
        }
    };

    void Abgeben(Block block, const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        wecker_.wait(lock, [&] { return bloecke_.size() < Vorrat || stop.stop_requested(); });
        Velmora::Core::ThrowIfStopRequested(stop);
        bloecke_.push_back(std::move(block));
        wecker_.notify_all();
    }

    void Lesen(const MongoDatenbank& datenbank, const std::vector<std::string>& namen) {
        const auto stop = anhalten_.get_token();
        try {
            for (std::size_t i = 0; i < namen.size(); ++i) {
                auto cursor = datenbank.Sammlung(namen[i]).Durchlaufen(BsonDokument(), BsonDokument(), stop);
                Block block{i, {}, std::nullopt};
                std::int64_t anzahl = 0;
                while (const bson_t* dokument = cursor.Naechstes(stop)) {
                    if (block.Daten.empty())
                        block.Daten.reserve(Blockgroesse);
                    const auto* daten = bson_get_data(dokument);
                    block.Daten.insert(block.Daten.end(), daten, daten + dokument->len);
                    ++anzahl;
                    if (block.Daten.size() >= Blockgroesse)
                        Abgeben(std::exchange(block, Block{i, {}, std::nullopt}), stop);
                }
                block.Anzahl = anzahl;
                Abgeben(std::move(block), stop);
            }
        } catch (...) {
            const std::scoped_lock lock(mutex_);
            fehler_ = std::current_exception();
        }
        const std::scoped_lock lock(mutex_);
        ende_ = true;
        wecker_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable wecker_;
    std::deque<Block> bloecke_;
    bool ende_ = false;
    std::exception_ptr fehler_;
    std::stop_source anhalten_;
    std::stop_callback<Anhalten> weiterreichen_;
    std::thread faden_;
};

// A collection entry: the documents' bytes, read ahead on another thread, go into the compressor.
class SammlungsQuelle final : public Quelle {
public:
    SammlungsQuelle(Schreibstand& stand, Vorleser& vorleser, std::size_t index, std::string name)
        : Quelle(stand), vorleser_(vorleser), index_(index), name_(std::move(name)) {}

private:
    void Oeffnen() override {}

    std::size_t Lesen(std::uint8_t* ziel, std::size_t laenge) override {
        std::size_t gefuellt = 0;
        while (gefuellt < laenge) {
            if (position_ == block_.Daten.size()) {
                if (block_.Anzahl)
                    break;
                block_ = vorleser_.Naechster();
                position_ = 0;
                // libzip writes the entries one after another in the order they were added.
                if (block_.Sammlung != index_)
                    throw std::logic_error(
                        "Die Einträge der Sicherung wurden nicht der Reihe nach geschrieben.");
                continue;
            }
            const auto n = std::min(block_.Daten.size() - position_, laenge - gefuellt);
            std::memcpy(ziel + gefuellt, block_.Daten.data() + position_, n);
            position_ += n;
            gefuellt += n;
        }
        return gefuellt;
    }

    void Schliessen() override {
        stand_.zaehlung[name_] = block_.Anzahl.value();
        block_ = {};
    }

    Vorleser& vorleser_;
    std::size_t index_;
    std::string name_;
    // Starts as an empty block that is not the last, so that the first read fetches.
    Vorleser::Block block_;
    std::size_t position_ = 0;
};

// The manifest: its text is built when libzip opens it, after every collection was written.
class ManifestQuelle final : public Quelle {
public:
    using Quelle::Quelle;

private:
    void Oeffnen() override {
        if (stand_.zaehlung.size() != stand_.sammlungen)
            throw std::logic_error("Das Verzeichnis der Sicherung wurde vor ihren Sammlungen geschrieben.");
        SicherungsInhalt inhalt;
        inhalt.Zeit = JetztText();
        inhalt.Version = *stand_.version;
        inhalt.Rechner = stand_.rechner->has_value() ? *stand_.rechner : Plattform::Rechnername();
        inhalt.Datenbank = stand_.datenbank->Name();
        inhalt.Sammlungen = stand_.zaehlung;
        text_ = SicherungJson::Schreiben(inhalt);
    }

    std::size_t Lesen(std::uint8_t* ziel, std::size_t laenge) override {
        const auto n = std::min(laenge, text_.size() - position_);
        std::memcpy(ziel, text_.data() + position_, n);
        position_ += n;
        return n;
    }

    void Schliessen() override {}

    std::string text_;
    std::size_t position_ = 0;
};

void EintragHinzufuegen(zip_t* archiv, const std::string& name, Quelle& quelle) {
    zip_error_t fehler;
    zip_error_init(&fehler);
    zip_source_t* source = zip_source_function_create(&Quelle::Rueckruf, &quelle, &fehler);
    if (source == nullptr) {
        const auto text = ZipText(&fehler);
        zip_error_fini(&fehler);
        throw ZipFehler(text);
    }
    zip_error_fini(&fehler);
    const auto index = zip_file_add(archiv, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw ZipFehler(ZipText(zip_get_error(archiv)));
    }
    if (zip_set_file_compression(archiv, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, Stufe) != 0)
        throw ZipFehler(ZipText(zip_get_error(archiv)));
}

void ArchivSchreiben(const MongoDatenbank& datenbank, int teil, const fs::path& ziel, Schreibstand& stand) {
    // The reader outlives the sources, and they outlive the archive: libzip calls them until it has closed
    // or discarded it.
    std::optional<Vorleser> vorleser;
    std::vector<std::unique_ptr<Quelle>> quellen;
    zip_error_t fehler;
    zip_error_init(&fehler);
    Archiv archiv(NeuesArchivIn(teil, &fehler));
    if (!archiv) {
        const auto text = ZipText(&fehler);
        zip_error_fini(&fehler);
        throw ZipFehler(ziel.string() + ": " + text);
    }
    zip_error_fini(&fehler);

    auto namen = datenbank.Sammlungsnamen(stand.stop);
    // The lock and the collections of a restore are its own, no practice data.
    std::erase_if(
        namen, [](const std::string& n) { return n.starts_with("system.") || IstZurueckspielsammlung(n); });
    std::sort(namen.begin(), namen.end(), Ordinal{});
    stand.sammlungen = namen.size();
    vorleser.emplace(datenbank, namen, stand.stop);

    for (std::size_t i = 0; i < namen.size(); ++i) {
        quellen.push_back(std::make_unique<SammlungsQuelle>(stand, *vorleser, i, namen[i]));
        EintragHinzufuegen(archiv.get(), namen[i] + std::string(Endung), *quellen.back());
    }
    quellen.push_back(std::make_unique<ManifestQuelle>(stand));
    EintragHinzufuegen(archiv.get(), std::string(Manifestname), *quellen.back());

    if (zip_close(archiv.get()) != 0) {
        const auto text = ZipText(zip_get_error(archiv.get()));
        // zip_discard frees the sources before they go.
        archiv.reset();
        if (stand.fehler)
            std::rethrow_exception(stand.fehler);
        throw ZipFehler(ziel.string() + ": " + text);
    }
    archiv.release();
}

std::string ManifestLesen(zip_t* archiv, zip_int64_t index) {
    zip_stat_t st;
    if (zip_stat_index(archiv, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        throw ZipFehler(ZipText(zip_get_error(archiv)));
    // A manifest is a few hundred bytes; a stated or an inflated size beyond the limit is refused
    // before it can fill the memory.
    if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > Datensicherung::ManifestHoechstens)
        throw ZipFehler("sicherung.json ist zu groß");
    const auto eintrag = EintragOeffnen(archiv, static_cast<zip_uint64_t>(index));
    std::string text;
    std::uint8_t puffer[16384];
    while (const auto n = EintragLesen(eintrag.get(), puffer, sizeof puffer)) {
        if (text.size() + n > Datensicherung::ManifestHoechstens)
            throw ZipFehler("sicherung.json ist zu groß");
        text.append(reinterpret_cast<const char*>(puffer), n);
    }
    return text;
}

// The collection entries in archive order, after the check of their names.
struct Sammlungseintrag {
    zip_uint64_t Index;
    std::string Sammlung;
    std::int64_t Anzahl;
};

std::string Fehlt(std::string_view sammlung) {
    return "Die Sicherung ist unvollständig (die Sammlung „" + std::string(sammlung) +
           "“ fehlt). Bitte eine andere Sicherung nehmen.";
}

std::string Beschaedigt(std::string_view sammlung, std::string_view was) {
    return "Die Sicherung ist beschädigt (die Sammlung „" + std::string(sammlung) + "“ " + std::string(was) +
           "). Bitte eine andere Sicherung nehmen.";
}

// Every entry must be the manifest or a collection the manifest lists, and every listed collection must
// be there: an entry whose name was damaged would otherwise be passed over, and its collection lost.
std::vector<Sammlungseintrag> SammlungseintraegePruefen(zip_t* archiv, const SicherungsInhalt& inhalt) {
    std::vector<Sammlungseintrag> eintraege;
    std::set<std::string, Ordinal> gesehen;
    bool manifest = false;
    const auto anzahl = zip_get_num_entries(archiv, 0);
    for (zip_int64_t i = 0; i < anzahl; ++i) {
        const char* roh = zip_get_name(archiv, static_cast<zip_uint64_t>(i), 0);
        if (roh == nullptr)
            throw ZipFehler(ZipText(zip_get_error(archiv)));
        const std::string_view name = roh;
        if (name == Manifestname && !manifest) {
            manifest = true;
            continue;
        }
        if (!name.ends_with(Endung))
            throw SicherungsFehler(UngueltigerEintrag(name));
        std::string sammlung(name.substr(0, name.size() - Endung.size()));
        const auto gelistet = inhalt.Sammlungen.find(sammlung);
        // A second entry of one collection would pass every other check and fail only after the drop.
        if (!Datensicherung::GueltigerName(sammlung) || gelistet == inhalt.Sammlungen.end() ||
            !gesehen.insert(sammlung).second)
            throw SicherungsFehler(UngueltigerEintrag(name));
        eintraege.push_back({static_cast<zip_uint64_t>(i), std::move(sammlung), gelistet->second});
    }
    for (const auto& [sammlung, zahl] : inhalt.Sammlungen)
        if (!gesehen.contains(sammlung))
            throw SicherungsFehler(Fehlt(sammlung));
    return eintraege;
}

// The key by which the server tells documents apart: numbers of equal value are one key whatever their
// type; every other value is its type and bytes.
std::string IdSchluessel(const bson_t* dokument) {
    bson_iter_t it;
    if (!bson_iter_init_find(&it, dokument, "_id"))
        return {};
    const auto typ = bson_iter_type(&it);
    std::optional<std::int64_t> ganz;
    if (typ == BSON_TYPE_INT32 || typ == BSON_TYPE_INT64) {
        ganz = bson_iter_as_int64(&it);
    } else if (typ == BSON_TYPE_DOUBLE) {
        const double d = bson_iter_double(&it);
        if (d >= -9.2e18 && d <= 9.2e18 && d == static_cast<double>(static_cast<std::int64_t>(d)))
            ganz = static_cast<std::int64_t>(d);
    }
    if (ganz)
        return "n" + std::string(reinterpret_cast<const char*>(&*ganz), sizeof *ganz);
    bson_t wert = BSON_INITIALIZER;
    bson_append_iter(&wert, "", 0, &it);
    std::string schluessel(reinterpret_cast<const char*>(bson_get_data(&wert)), wert.len);
    bson_destroy(&wert);
    return schluessel;
}

// More documents than this in one collection are left to the server's own check of their _id, which the
// restore into temporary collections turns into a refusal without loss as well.
constexpr std::size_t HoechstensIdsImSpeicher = 8 * 1024 * 1024;

Lesequelle EintragsQuelle(zip_file_t* eintrag) {
    return [eintrag](std::uint8_t* ziel, std::size_t laenge) { return EintragLesen(eintrag, ziel, laenge); };
}

} // namespace

std::size_t Dokumentfolge::Lesen(std::uint8_t* ziel, std::size_t laenge) {
    std::size_t gelesen = 0;
    while (gelesen < laenge) {
        const auto n = quelle_(ziel + gelesen, laenge - gelesen);
        if (n == 0)
            break;
        gelesen += n;
    }
    return gelesen;
}

const bson_t* Dokumentfolge::Naechstes() {
    std::uint8_t praefix[4];
    std::size_t n = 0;
    try {
        n = Lesen(praefix, sizeof praefix);
    } catch (const SicherungsFehler&) {
        throw;
    } catch (...) {
        std::throw_with_nested(SicherungsFehler(Unvollstaendig));
    }
    if (n == 0)
        return nullptr;
    if (n < sizeof praefix)
        throw SicherungsFehler(EndeImPraefix);
    const auto laenge = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(praefix[0]) | static_cast<std::uint32_t>(praefix[1]) << 8 |
        static_cast<std::uint32_t>(praefix[2]) << 16 | static_cast<std::uint32_t>(praefix[3]) << 24);
    if (laenge < KleinsteLaenge || laenge > GroessteLaenge)
        throw SicherungsFehler(UngueltigeLaenge);
    try {
        puffer_.resize(static_cast<std::size_t>(laenge));
        std::memcpy(puffer_.data(), praefix, sizeof praefix);
        const auto rest = puffer_.size() - sizeof praefix;
        if (Lesen(puffer_.data() + sizeof praefix, rest) != rest)
            throw std::runtime_error("Eintrag endet vor dem Ende des Dokuments");
        if (!bson_init_static(&dokument_, puffer_.data(), puffer_.size()))
            throw std::runtime_error("kein BSON-Dokument");
        std::size_t stelle = 0;
        if (!bson_validate(&dokument_, BSON_VALIDATE_UTF8_ALLOW_NULL, &stelle))
            throw std::runtime_error("ungültiges BSON an Stelle " + std::to_string(stelle));
    } catch (...) {
        std::throw_with_nested(SicherungsFehler(Unvollstaendig));
    }
    return &dokument_;
}

SicherungsInhalt Datensicherung::Sichern(const MongoDatenbank& datenbank, const fs::path& ziel,
                                         const std::optional<std::string>& version,
                                         const std::optional<std::string>& rechner, std::stop_token stop) {
    const auto absolut = fs::absolute(ziel);
    OrdnerAnlegen(absolut.parent_path());
    // The folder as named, links on the way included; inside it every step goes through this handle.
    const Velmora::Core::FileDescriptor ordner(
        ::open(absolut.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (ordner.Get() < 0)
        Systemfehler("Ordner nicht lesbar", absolut.parent_path());
    Schreibstand stand{&datenbank, stop, {}, 0, nullptr, &version, &rechner};
    // Goes with every failure, and the target stays as it was.
    auto teil = TeilAnlegen(ordner.Get(), absolut);
    ArchivSchreiben(datenbank, teil.File().Get(), absolut, stand);
    try {
        teil.Close();
        teil.ReplaceName(absolut.filename().string());
    } catch (const std::system_error& fehler) {
        throw fs::filesystem_error("Sicherung nicht ablegbar", absolut, fehler.code());
    }
    return Lesen(absolut);
}

SicherungsInhalt Datensicherung::Lesen(const fs::path& datei) {
    try {
        const auto archiv = ZumLesenOeffnen(datei);
        const auto index = zip_name_locate(archiv.get(), std::string(Manifestname).c_str(), 0);
        if (index < 0)
            throw SicherungsFehler(KeineSicherung);
        const auto inhalt = SicherungJson::Lesen(ManifestLesen(archiv.get(), index));
        if (!inhalt || inhalt->Art != SicherungsInhalt{}.Art)
            throw SicherungsFehler(KeineSicherung);
        if (inhalt->Format > 1)
            throw SicherungsFehler(Neuer);
        return *inhalt;
    } catch (const SicherungsFehler&) {
        throw;
    } catch (...) {
        std::throw_with_nested(SicherungsFehler(NichtLesbar));
    }
}

namespace {

std::uint64_t Streuwert(std::string_view schluessel) {
    return std::hash<std::string_view>{}(schluessel);
}

// Reads one collection entry completely and checks what the server would refuse after the old data are
// gone: every document, keys with a name, each _id once, and the number of documents the manifest
// lists. Holds 8 bytes per document for the _id check, and the full _id only of those that share them.
void EintragPruefen(zip_t* archiv, const Sammlungseintrag& e, std::stop_token stop) {
    std::vector<std::uint64_t> streuwerte;
    std::int64_t anzahl = 0;
    {
        const auto eintrag = EintragOeffnen(archiv, e.Index);
        auto dokumente = Datensicherung::Dokumente(EintragsQuelle(eintrag.get()));
        while (const bson_t* dokument = dokumente.Naechstes()) {
            Velmora::Core::ThrowIfStopRequested(stop);
            ++anzahl;
            bson_error_t fehler;
            if (!bson_validate_with_error(dokument, BSON_VALIDATE_EMPTY_KEYS, &fehler))
                throw SicherungsFehler(Beschaedigt(e.Sammlung, "enthält ein Feld ohne Namen"));
            if (streuwerte.size() < HoechstensIdsImSpeicher)
                if (const auto schluessel = IdSchluessel(dokument); !schluessel.empty())
                    streuwerte.push_back(Streuwert(schluessel));
        }
    }
    if (anzahl != e.Anzahl)
        throw SicherungsFehler(Beschaedigt(e.Sammlung, "hat " + std::to_string(anzahl) + " statt " +
                                                           std::to_string(e.Anzahl) + " Dokumente"));
    std::sort(streuwerte.begin(), streuwerte.end());
    std::set<std::uint64_t> verdaechtig;
    for (std::size_t i = 1; i < streuwerte.size(); ++i)
        if (streuwerte[i] == streuwerte[i - 1])
            verdaechtig.insert(streuwerte[i]);
    if (verdaechtig.empty())
        return;
    std::set<std::string> gesehen;
    const auto eintrag = EintragOeffnen(archiv, e.Index);
    auto dokumente = Datensicherung::Dokumente(EintragsQuelle(eintrag.get()));
    while (const bson_t* dokument = dokumente.Naechstes()) {
        Velmora::Core::ThrowIfStopRequested(stop);
        auto schluessel = IdSchluessel(dokument);
        if (!schluessel.empty() && verdaechtig.contains(Streuwert(schluessel)) &&
            !gesehen.insert(std::move(schluessel)).second)
            throw SicherungsFehler(Beschaedigt(e.Sammlung, "enthält eine Kennung _id zweimal"));
    }
}

void AlleVerwerfen(const MongoDatenbank& datenbank, const std::vector<std::string>& sammlungen) {
    for (const auto& name : sammlungen)
        datenbank.Sammlung(name).Verwerfen({});
}

[[noreturn]] void MitUrsache(const std::exception_ptr& ursache, const std::string& meldung) {
    try {
        std::rethrow_exception(ursache);
    } catch (...) {
        std::throw_with_nested(SicherungsFehler(meldung));
    }
}

std::string Laeuft(const Zurueckspielsperre::Vorgefunden& vorgefunden) {
    return "Es läuft bereits eine Wiederherstellung" + Herkunft(vorgefunden) +
           ". Bitte warten, bis sie fertig ist. Ist das Programm dort abgebrochen, wird sie zwei Minuten "
           "später beim nächsten Öffnen der Einstellungen oder beim nächsten Zurückspielen zu Ende "
           "geführt oder zurückgenommen.";
}

// Finishes the run of a dead holder when every filled collection had taken its place, else undoes it, and
// says which.
std::string UnterbrochenenLaufBeenden(const MongoDatenbank& datenbank, Zurueckspielsperre& sperre,
                                      const Zurueckspielsperre::Vorgefunden& vorgefunden) {
    auto lauf = vorgefunden.Lauf;
    const auto anfang = "Eine abgebrochene Wiederherstellung" + Herkunft(vorgefunden);
    if (lauf.Schritt == Zurueckspielschritt::Einsetzen && AllesEingesetzt(datenbank, lauf)) {
        Abschliessen(datenbank, lauf);
        return anfang +
               " ist zu Ende geführt: Die Daten sind jetzt auf dem Stand der zurückgespielten Sicherung.";
    }
    // Recorded first: were this undo cut short, the next one must not mistake its half for a finished run.
    if (lauf.Schritt != Zurueckspielschritt::Fuellen) {
        lauf.Schritt = Zurueckspielschritt::Zuruecknehmen;
        sperre.Schritt(lauf);
    }
    Zuruecknehmen(datenbank, lauf);
    return anfang + " ist zurückgenommen: Die Daten sind wieder auf dem Stand davor.";
}

// The lock for a new run (`neu`), or without one only to finish or undo a run found dead; the report of that
// goes to `bericht`. A living run's lock refuses.
std::unique_ptr<Zurueckspielsperre> Sperren(const MongoDatenbank& datenbank, const Zurueckspiellauf* neu,
                                            std::optional<std::string>& bericht, std::stop_token stop) {
    std::optional<Zurueckspielsperre::Vorgefunden> zuletzt;
    // Each miss means another workstation changed the lock in between; the next look shows how.
    for (int versuch = 0; versuch < 5; ++versuch) {
        zuletzt = Zurueckspielsperre::Lesen(datenbank, stop);
        if (!zuletzt) {
            if (!neu)
                return nullptr;
            if (auto sperre = Zurueckspielsperre::Anlegen(datenbank, *neu, stop))
                return sperre;
            continue;
        }
        if (zuletzt->Lebt)
            break;
        if (auto sperre = Zurueckspielsperre::Uebernehmen(datenbank, *zuletzt, stop)) {
            try {
                bericht = UnterbrochenenLaufBeenden(datenbank, *sperre, *zuletzt);
            } catch (const SicherungsFehler&) {
                throw;
            } catch (...) {
                MitUrsache(std::current_exception(),
                           "Eine abgebrochene Wiederherstellung" + Herkunft(*zuletzt) +
                               " ließ sich noch nicht zu Ende führen oder zurücknehmen (" +
                               Datenbank::Fehlertext(std::current_exception()) +
                               "). Ordavin versucht es beim nächsten Öffnen der Einstellungen wieder; bis "
                               "dahin bitte an keinem Arbeitsplatz mit Ordavin arbeiten.");
            }
            if (neu)
                sperre->Schritt(*neu);
            return sperre;
        }
    }
    throw SicherungsFehler(Laeuft(zuletzt.value_or(Zurueckspielsperre::Vorgefunden{})));
}

} // namespace

SicherungsInhalt Datensicherung::Zurueckspielen(const MongoDatenbank& datenbank, const fs::path& datei,
                                                const std::function<void(int)>& fortschritt,
                                                std::stop_token stop) {
    const auto inhalt = Lesen(datei);
    Archiv archiv;
    std::vector<Sammlungseintrag> eintraege;
    try {
        archiv = ZumLesenOeffnen(datei);
        eintraege = SammlungseintraegePruefen(archiv.get(), inhalt);
        for (const auto& e : eintraege)
            EintragPruefen(archiv.get(), e, stop);
    } catch (const SicherungsFehler&) {
        throw;
    } catch (const ZipFehler&) {
        std::throw_with_nested(SicherungsFehler(NichtLesbar));
    }
    // A lock or a restore's collection in an archive is no practice data; restored, a lock would bar every
    // later restore.
    std::erase_if(eintraege, [](const Sammlungseintrag& e) { return IstZurueckspielsammlung(e.Sammlung); });

    Zurueckspiellauf lauf{Datenbank::NeueObjectId(), Zurueckspielschritt::Fuellen, {}, {}};
    std::optional<std::string> bericht;
    const auto sperre = Sperren(datenbank, &lauf, bericht, stop);

    // All or nothing: the archive's collections are filled under the run's names beside the old ones.
    std::vector<std::string> temporaer;
    try {
        const auto gesamt = std::max<std::size_t>(1, eintraege.size());
        std::size_t erledigt = 0;
        for (const auto& e : eintraege) {
            const auto name = lauf.Gefuellt(erledigt);
            const auto sammlung = datenbank.Sammlung(name);
            const auto eintrag = EintragOeffnen(archiv.get(), e.Index);
            auto dokumente = Dokumente(EintragsQuelle(eintrag.get()));
            std::vector<BsonDokument> stapel;
            stapel.reserve(Stapel);
            const auto einfuegen = [&] {
                if (stapel.empty())
                    return;
                if (temporaer.empty() || temporaer.back() != name)
                    temporaer.push_back(name);
                sammlung.EinfuegenGeordnet(stapel, stop);
                stapel.clear();
            };
            while (const bson_t* dokument = dokumente.Naechstes()) {
                Velmora::Core::ThrowIfStopRequested(stop);
                stapel.push_back(BsonDokument::Kopie(dokument));
                if (stapel.size() == Stapel)
                    einfuegen();
            }
            einfuegen();
            // An entry without documents leaves no collection of its name.
            if (!temporaer.empty() && temporaer.back() == name)
                lauf.Neu.push_back({name, e.Sammlung});
            ++erledigt;
            if (fortschritt)
                fortschritt(static_cast<int>(erledigt * 100 / gesamt));
        }
    } catch (...) {
        try {
            AlleVerwerfen(datenbank, temporaer);
            sperre->Freigeben();
        } catch (...) {
            // The old data stand; the lock keeps the run's record, and whoever finds it drops the rest.
        }
        throw;
    }

    // Reversible: every live collection is set aside under the run's name, then the filled ones take their
    // places. Until the last has, a failure puts the set-aside ones back; they go only at the very end.
    try {
        for (const auto& name : datenbank.Sammlungsnamen(stop))
            if (!name.starts_with("system.") && !IstZurueckspielsammlung(name))
                lauf.Beiseite.push_back({name, lauf.Abgelegt(lauf.Beiseite.size())});
        lauf.Schritt = Zurueckspielschritt::Beiseite;
        sperre->Schritt(lauf);
        const auto weiter = [&] {
            Velmora::Core::ThrowIfStopRequested(stop);
            sperre->Gehalten();
        };
        for (const auto& umzug : lauf.Beiseite) {
            weiter();
            Umbenennen(datenbank, umzug, false);
        }
        lauf.Schritt = Zurueckspielschritt::Einsetzen;
        sperre->Schritt(lauf);
        for (const auto& umzug : lauf.Neu) {
            weiter();
            Umbenennen(datenbank, umzug, true);
        }
    } catch (...) {
        const auto ursache = std::current_exception();
        // A lock taken over is the other workstation's to finish or undo.
        sperre->Gehalten();
        try {
            // Before the list of the live collections is recorded, nothing has moved.
            if (lauf.Schritt != Zurueckspielschritt::Fuellen) {
                lauf.Schritt = Zurueckspielschritt::Zuruecknehmen;
                sperre->Schritt(lauf);
            }
            Zuruecknehmen(datenbank, lauf);
            sperre->Freigeben();
        } catch (...) {
            MitUrsache(
                ursache,
                "Das Zurückspielen brach ab (" + Datenbank::Fehlertext(ursache) +
                    "), und der vorherige Stand ließ sich nicht sofort wiederherstellen. Beim nächsten "
                    "Öffnen der Einstellungen führt Ordavin die Wiederherstellung zu Ende oder nimmt sie "
                    "zurück; bis dahin bitte an keinem Arbeitsplatz mit Ordavin arbeiten.");
        }
        throw;
    }

    try {
        Abschliessen(datenbank, lauf);
        sperre->Freigeben();
    } catch (...) {
        const auto ursache = std::current_exception();
        MitUrsache(ursache, "Die Sicherung ist zurückgespielt, aber die alten Daten ließen sich nicht "
                            "entfernen (" +
                                Datenbank::Fehlertext(ursache) +
                                "). Das holt Ordavin beim nächsten Öffnen der Einstellungen nach.");
    }
    return inhalt;
}

std::optional<std::string>
Datensicherung::UnterbrochenesZurueckspielenBeenden(const MongoDatenbank& datenbank, std::stop_token stop) {
    std::optional<std::string> bericht;
    if (const auto sperre = Sperren(datenbank, nullptr, bericht, stop))
        sperre->Freigeben();
    return bericht;
}

std::vector<std::string> Datensicherung::Aufraeumen(const fs::path& ordner, std::size_t behalten,
                                                    std::string_view praefix) {
    std::vector<std::string> geloescht;
    if (!fs::is_directory(ordner))
        return geloescht;
    const std::string anfang = std::string(praefix) + "-";
    const auto gleich = [](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            const auto klein = [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            };
            return klein(x) == klein(y);
        });
    };
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(ordner)) {
        if (!e.is_regular_file())
            continue;
        const auto name = e.path().filename().string();
        if (name.size() >= anfang.size() + 4 &&
            gleich(std::string_view(name).substr(0, anfang.size()), anfang) &&
            gleich(std::string_view(name).substr(name.size() - 4), ".zip"))
            namen.push_back(name);
    }
    std::sort(namen.begin(), namen.end(), [](const std::string& a, const std::string& b) { return a > b; });
    for (std::size_t i = behalten; i < namen.size(); ++i) {
        fs::remove(ordner / namen[i]);
        geloescht.push_back(namen[i]);
    }
    return geloescht;
}

bool Datensicherung::GueltigerName(std::string_view name) {
    // The server takes no name that begins with a dot ("..", ".a").
    if (name.empty() || name.size() > 119 || name.starts_with("system.") || name.starts_with('.'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.' || c == '_';
    });
}

} // namespace Ordavin::Kern::Sicherung
