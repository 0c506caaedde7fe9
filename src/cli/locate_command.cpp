// tallwick-cli locate CODE
// For a stored record with logic errors, the answers that a smallest repair changes, one line
// each: field, current value, a value with which every rule holds, and why where there is more
// to say (the level does not ask for it, a keying slip explains it). An answer never keyed has
// empty values and "…未填，请按原表填写". A search cut short by its budget says so on a last
// line; one that found nothing says what to do instead.
#include "arguments.h"
#include "command.h"
#include "common/number_text.h"

#include "check/field_hints.h"
#include "common/user_error.h"
#include "entry/record_io.h"
#include "locate/error_localiser.h"
#include "locate/locate_fields.h"
#include "locate/stored_record.h"
#include "locate/suggestion_text.h"
#include "store/connection.h"
#include "store/data_folder_lock.h"

#include <ostream>

namespace tallwick::cli {
namespace {

constexpr const char* kUsage = "usage: tallwick-cli locate CODE [--budget MS]\n";

}  // namespace

int RunLocate(const CommandContext& context) {
    std::vector<std::string> args = context.args;
    const auto budget = TakeBudget(args, locate::kRecordBudget);
    const auto code = args.size() == 1 ? ParseExactly<std::int64_t>(args[0]) : std::nullopt;
    if (!code || !budget) {
        context.err << kUsage;
        return 2;
    }
    auto connection = OpenWorkingDatabaseToRead(context.programFolder);
    const auto stored = locate::ReadStoredValues(connection.Db(), static_cast<double>(*code));
    if (!stored) {
        throw UserError("没有编号为 " + entry::CodeText(static_cast<double>(*code)) + " 的数据");
    }
    // Records that report no data are never checked, so they have no errors to locate.
    if (!stored->checked) return 0;

    const locate::ErrorLocaliser localiser(locate::LocateCatalogue::Read(connection.Db()),
                                           locate::LocateRules::Delivered());
    locate::LocateOptions options;
    options.budget = *budget;
    const locate::Localisation found = localiser.Locate(stored->values, options);
    const check::FieldHints hints = check::FieldHints::Load(connection.Db());
    switch (found.outcome) {
        case locate::Localisation::Outcome::NoErrors:
            return 0;
        case locate::Localisation::Outcome::NoRepair:
        case locate::Localisation::Outcome::NotFound:
        case locate::Localisation::Outcome::TooMany:
            throw UserError(*locate::SuggestionLine(found, hints));
        case locate::Localisation::Outcome::Incomplete:
        case locate::Localisation::Outcome::Suggested:
            break;
    }
    for (const locate::RepairChange& change : found.changes) {
        context.out << locate::LocateFields()[static_cast<std::size_t>(change.field)].name << '\t';
        if (!change.missing) {
            context.out << NumberText(change.current) << '\t' << NumberText(change.repaired);
        } else {
            context.out << '\t';
        }
        const std::string note = locate::ChangeNote(change, hints);
        if (!note.empty()) context.out << '\t' << note;
        context.out << '\n';
    }
    if (found.outcome == locate::Localisation::Outcome::Incomplete) {
        context.out << "尚未填完\n";
    }
    if (!found.smallest) context.out << locate::kNotSmallestNote << '\n';
    return 0;
}

}  // namespace tallwick::cli
