#include "edited_list.h"

#include <optional>

#include "core/address_rules.h"
#include "core/apply_list.h"
#include "core/integer_text.h"
#include "core/parameter_catalogue.h"
#include "core/settings_fill.h"
#include "core/write_checks.h"
#include "device/http_exchange.h"

namespace vel::site {

namespace {

// The first of the unit's address, mask and gateway octets that make the fill read the whole
// address as zeros: an octet with a blank or a letter inside breaks the dotted form, and the
// fill takes a text without one for 0.0.0.0 (automatic addressing).
std::optional<std::string> FirstGarbledNetworkOctet(const SettingsList& source)
{
    for (const catalogue::AddressGroup& group :
         {catalogue::kOwnAddress, catalogue::kMask, catalogue::kGateway}) {
        const std::string joined = source.Value(group[0]) + "." + source.Value(group[1]) + "." +
                                   source.Value(group[2]) + "." + source.Value(group[3]);
        try {
            if (ToolsUnit::IpToLongWord(joined) != 0)
                continue;
        } catch (const AddressError&) {
            continue; // the fill refuses it with its own message
        }
        for (const std::string_view name : group) {
            if (ToInteger(source.Value(name)) != 0)
                return std::string(name);
        }
    }
    return std::nullopt;
}

} // namespace

EditedList BuildEditedList(SettingsList source, TVelType kind,
                           const std::vector<MainUnit::FieldEdit>& edits,
                           const std::vector<std::string>& editedFields,
                           const std::string& password)
{
    EditedList result;
    // A write always carries the address, mask and gateway: built from settings that lack
    // one, it would set them to zeros and cut the unit off.
    if (const auto missing = MainUnit::FirstMissingNetworkOctet(source)) {
        result.failure = EditFailure::UnusableSettings;
        result.error = "no value for " + *missing +
                       ": the unit's address, mask and gateway are not all known; nothing is "
                       "written";
        return result;
    }
    if (const auto garbled = FirstGarbledNetworkOctet(source)) {
        result.failure = EditFailure::UnusableSettings;
        result.error = *garbled + ": \"" + source.Value(*garbled) +
                       "\" is not a number from 0 to 255; nothing is written";
        return result;
    }
    // The window would show these errors in its error box; nothing is written then.
    try {
        MainUnit::FillFields(source, result.fields);
        for (const MainUnit::FieldEdit& edit : edits)
            edit(result.fields);
        if (const auto refusal = MainUnit::CheckEditedFields(kind, result.fields, editedFields)) {
            result.failure = EditFailure::EditRefused;
            result.error = refusal->field + ": " + refusal->reason + "; nothing is written";
            result.refusedField = refusal->field;
            result.refusalReason = refusal->reason;
            return result;
        }
        result.applyList = MainUnit::BuildApplyList(kind, result.fields, password);
    } catch (const AddressError& error) {
        result.failure = EditFailure::UnusableSettings;
        result.error = error.what();
    } catch (const IntegerConversionError& error) {
        result.failure = EditFailure::UnusableSettings;
        result.error = error.what();
    }
    return result;
}

std::optional<MainUnit::WindowFields> FilledFields(SettingsList source)
{
    MainUnit::WindowFields fields;
    try {
        MainUnit::FillFields(source, fields);
    } catch (const AddressError&) {
        return std::nullopt;
    } catch (const IntegerConversionError&) {
        return std::nullopt;
    }
    return fields;
}

WriteResult WriteApplyList(const std::string& address, const SettingsList& applyList,
                           const std::string& password)
{
    // The exchange's one write rule: a 401 answer is a refused password.
    const HTTPToolsUnit::WriteResult post =
        HTTPToolsUnit::PostSettings(address, applyList, password);
    return {post.code, post.httpStatus};
}

} // namespace vel::site
