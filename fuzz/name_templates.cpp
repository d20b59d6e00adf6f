// Name templates from the library's settings: parsing gives the template or an error at a place inside the
// text and nothing else, the throwing and the trying form agree, a parsed template parses again from its
// source into the same nodes, and rendering it with any names never fails and gives UTF-8 text.
#include "FuzzCheck.h"

#include <KAVIRON.Wiki.Contracts/Names/INameValues.h>
#include <KAVIRON.Wiki.Contracts/Names/NameRenderContext.h>
#include <KAVIRON.Wiki.Contracts/Names/NameTemplate.h>
#include <KAVIRON.Wiki.Contracts/Names/NameTemplateError.h>
#include <Velmora.Core/Text.h>

namespace Names = KAVIRON::Wiki::Contracts::Names;

namespace {

/// Every second key has a name: the key itself with a mark that needs escaping nowhere.
class Values : public Names::INameValues {
public:
    std::optional<std::string> Get(std::string_view key) const override {
        if (key.size() % 2 == 0)
            return std::nullopt;
        return "«" + std::string(key) + "»";
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        const auto text = OrdavinFuzz::Text(data, size);
        if (!Velmora::Core::Text::IsValidUtf8(text)) {
            // Templates come from JSON, always UTF-8; anything else is refused as such.
            try {
                Names::NameTemplate::Parse(text);
                OrdavinFuzz::Finding("a template that is no UTF-8 was parsed");
            } catch (const Velmora::Core::Text::InvalidUtf8&) {
            } catch (const Names::NameTemplateException&) {
            }
            return;
        }
        std::optional<Names::NameTemplate> parsed;
        std::optional<Names::NameTemplateError> error;
        const bool ok = Names::NameTemplate::TryParse(text, parsed, error);
        OrdavinFuzz::Check(ok == parsed.has_value() && ok != error.has_value(),
                           "TryParse gives both or neither");

        std::optional<Names::NameTemplate> thrown;
        try {
            thrown = Names::NameTemplate::Parse(text);
        } catch (const Names::NameTemplateException& exception) {
            OrdavinFuzz::Check(!ok && exception.Error() == *error,
                               "Parse and TryParse disagree on the error");
        }
        if (!ok) {
            OrdavinFuzz::Check(!thrown, "Parse accepts what TryParse refuses");
            OrdavinFuzz::Check(error->Position >= 0 && static_cast<std::size_t>(error->Position) <=
                                                           Velmora::Core::Text::Utf16Length(text),
                               "an error outside the text");
            return;
        }
        OrdavinFuzz::Check(thrown == parsed, "Parse and TryParse give different templates");
        OrdavinFuzz::Check(parsed->Source() == text, "the source is not the text");
        OrdavinFuzz::Check(Names::NameTemplate::Parse(parsed->Source()) == *parsed,
                           "parsing the source again differs");
        OrdavinFuzz::Check(parsed->Keys().size() == parsed->Occurrences().size(),
                           "keys and occurrences differ in number");

        Names::NameRenderContext context;
        context.Language = "de";
        context.LanguageFallback = {"en", "la"};
        const auto rendered = parsed->Render(Values(), context);
        OrdavinFuzz::Check(Velmora::Core::Text::IsValidUtf8(rendered), "a rendered name is no UTF-8");
    });
}
