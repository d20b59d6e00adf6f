#pragma once

#include <Velmora.Blocks/BlockSerializer.h>
#include <Velmora.Blocks/ContentBlockConverter.h>
#include <Velmora.Core/JsonWriter.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace BlockTest {

/// Collects what the blocks report while it lives: each warning's text, followed by " (+Fehler)" when
/// a failure object came with it.
class WarningRecorder {
public:
    WarningRecorder() {
        Velmora::Blocks::BlockSerializer::SetWarningHandler(
            [this](std::string_view message, const std::exception* failure) {
                const std::lock_guard lock(mutex_);
                warnings_.push_back(std::string(message) + (failure != nullptr ? " (+Fehler)" : ""));
                failures_.push_back(failure != nullptr ? failure->what() : "");
            });
    }
    ~WarningRecorder() { Velmora::Blocks::BlockSerializer::SetWarningHandler(nullptr); }
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    std::vector<std::string> Take() {
        const std::lock_guard lock(mutex_);
        failures_.clear();
        return std::exchange(warnings_, {});
    }
    /// The message texts of the failure objects, "" where there was none.
    std::vector<std::string> Failures() const {
        const std::lock_guard lock(mutex_);
        return failures_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> warnings_;
    std::vector<std::string> failures_;
};

// The warnings as the recorder shows them.
inline const std::string DocumentWarning =
    "Blockinhalt konnte nicht gelesen werden und wird leer angezeigt (+Fehler)";
inline std::string NotSupported(const std::string& kind, const std::string& reason) {
    return "Block vom Typ '" + kind + "' wird nicht unterstützt (" + reason +
           ") und bleibt unverändert erhalten";
}
inline std::string NotRead(const std::string& reason) {
    return "Block konnte nicht gelesen werden (" + reason + ") und bleibt unverändert erhalten";
}
inline std::string Unreadable(const std::string& kind) {
    return "Block vom Typ '" + kind +
           "' konnte nicht gelesen werden und bleibt unverändert erhalten (+Fehler)";
}

/// A new link item written compact.
inline const std::string DefaultLink =
    R"({"Title":"","Description":"","Type":"Article","TargetId":"","Url":"","Latitude":0,"Longitude":0,)"
    R"("Coordinates":[0,0],"ShowMap":false,"MapHeight":300,"Email":"","Phone":""})";

/// One block as compact JSON, for expectations that fit on a line.
inline std::string Compact(const Velmora::Blocks::ContentBlock& block) {
    Velmora::Core::JsonWriter writer;
    Velmora::Blocks::ContentBlockConverter::Write(writer, block);
    return writer.Take();
}

/// The one block of a document of one element.
inline std::unique_ptr<Velmora::Blocks::ContentBlock> ReadOne(const std::string& blockJson) {
    auto blocks = Velmora::Blocks::BlockSerializer::Deserialize("[" + blockJson + "]");
    return blocks.size() == 1 ? std::move(blocks.front()) : nullptr;
}

inline std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(ORDAVIN_TESTDATEN) + "/blocks/" + name, std::ios::binary);
    if (!file)
        throw std::runtime_error("Testdatei fehlt: " + name);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

} // namespace BlockTest
