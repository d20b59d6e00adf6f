#pragma once

#include "Velmora.Search/FieldValue.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::Search::SearchJson {

/// The stored document: one compact JSON object with the values in the order given, under their
/// names as given. Strings keep every assigned character of the Basic Multilingual Plane as it is; only
/// the quotation mark, the reverse solidus, control characters (DEL and C1 included), unassigned code
/// points and characters beyond the BMP (as their surrogate pair) are escaped. Throws ArgumentError
/// ("value") for NaN, an infinity, or a JSON value that does not parse. Values whose name is one of
/// `leftOut` (compared exactly) are not written.
std::string StoredFields(const std::vector<std::pair<std::string, FieldValue>>& values,
                         std::span<const std::string> leftOut = {});

/// The ids as a JSON array of decimal integers without blanks ("[12,7,40]"; "[]" for none): the list
/// that the snippet statements read with json_each.
std::string IdList(std::span<const std::int64_t> ids);

} // namespace Velmora::Search::SearchJson
