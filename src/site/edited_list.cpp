#include "site/edited_list.h"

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
std::optional<std::string> FirstGarbledNetworkOctet(const core::SettingsList& source)
{
    for (const core::catalogue::AddressGroup& group :
         {core::catalogue::kOwnAddress, core::catalogue::kMask, core::catalogue::kGateway}) {
        const std::string joined = source.Value(group[0]) + "." + source.Value(group[1]) + "." +
                                   source.Value(group[2]) + "." + source.Value(group[3]);
        try {
            if (core::IpToLongWord(joined) != 0)
                continue;
        } catch (const core::AddressError&) {
            continue; // the fill refuses it with its own message
        }
        for (const std::string_view name : group) {
            if (core::ToInteger(source.Value(name)) != 0)
                return std::string(name);
        }
    }
    return std::nullopt;
}

} // namespace

EditedList BuildEditedList(core::SettingsList source, core::TVelType kind,
                           const std::vector<core::FieldEdit>& edits,
                           const std::vector<std::string>& editedFields,
                           const std::string& password)
{
    EditedList result;
    // A write always carries the address, mask and gateway: built from settings that lack
    // one, it would set them to zeros and cut the unit off.
    if (const auto missing = core::FirstMissingNetworkOctet(source)) {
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
        core::FillFields(source, result.fields);
        for (const core::FieldEdit& edit : edits)
            edit(result.fields);
        if (const auto refusal = core::CheckEditedFields(kind, result.fields, editedFields)) {
            result.failure = EditFailure::EditRefused;
            result.error = refusal->field + ": " + refusal->reason + "; nothing is written";
            result.refusedField = refusal->field;
            result.refusalReason = refusal->reason;
            return result;
        }
        result.applyList = core::BuildApplyList(kind, result.fields, password);
    } catch (const core::AddressError& error) {
        result.failure = EditFailure::UnusableSettings;
        result.error = error.what();
    } catch (const core::IntegerConversionError& error) {
        result.failure = EditFailure::UnusableSettings;
        result.error = error.what();
    }
    return result;
}

std::optional<core::WindowFields> FilledFields(core::SettingsList source)
{
    core::WindowFields fields;
    try {
        core::FillFields(source, fields);
    } catch (const core::AddressError&) {
        return std::nullopt;
    } catch (const core::IntegerConversionError&) {
        return std::nullopt;
    }
    return fields;
}

WriteResult WriteApplyList(const std::string& address, const core::SettingsList& applyList,
                           const std::string& password)
{
    // The exchange's one write rule: a 401 answer is a refused password.
    const device::WriteResult post = device::PostSettings(address, applyList, password);
    return {post.code, post.httpStatus};
}

} // namespace vel::site
