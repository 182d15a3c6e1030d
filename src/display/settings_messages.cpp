/*
 * Turns the outcome of a settings write into one sentence for the user, or into an empty string
 * when there is nothing to tell. SettingsFailedMessage first screens out the outcomes that need no
 * words, then puts the file's name before the clause SettingReason picks and adds the period after
 * it. A new clause in SettingReason therefore needs no capital and no closing period.
 */
#include "display/settings_messages.h"

#include "display/message_words.h"
#include "io/refusals.h"

#include <cerrno>

namespace tarnwick
{

namespace
{

// The settings file's reason for a write that did not happen.
std::string SettingReason(const ReplaceOutcome& outcome)
{
    return std::visit(
        Each{
            [](const end::Refused& refused)
            {
                // The cause of a refusal is a variant of its own. Causes without a file error
                // reach the generic lambda, which passes 0 as there is no error number to give.
                return std::visit(
                    Each{
                        [](const refuse::BadValue&)
                        { return std::string("the path holds a line break"); },
                        [](const refuse::NotWritable& r) { return WriteReason(r.file.error); },
                        [](const auto&) { return WriteReason(0); },
                    },
                    refused.why);
            },
            [](const end::Failed& failed)
            {
                switch (failed.step)
                {
                case FailedStep::ReadThere:
                    if (failed.file.error == EFBIG)
                        return "the file is larger than a settings file can be (" +
                               std::to_string(kMaxFileBytes / (1024 * 1024)) +
                               " MiB), so it was neither read nor changed";
                    // An error of 0 has no reason to add, so the colon goes with it.
                    return std::string("the file could not be read") +
                           (failed.file.error != 0 ? ": " + ErrorReason(failed.file.error) : "");
                case FailedStep::Lock:
                    return "the file could not be locked against other writers: " +
                           ErrorReason(failed.file.error);
                case FailedStep::Replace:
                case FailedStep::ListBackups:
                case FailedStep::ReadBackup:
                    break;
                }
                // Tested before the error number is put into words, so this cause is told whatever
                // number came with it.
                if (failed.file.failed == FileStep::Changed)
                    return std::string(
                        "another program kept changing the file while it was written");
                return WriteReason(failed.file.error);
            },
            [](const auto&) { return std::string(); },
        },
        outcome);
}

} // namespace

std::string SettingsFailedMessage(const std::string& settingsFile, const ReplaceOutcome& outcome)
{
    // SettingReason has only an empty clause for Declined, which would leave a sentence ending in
    // ": .".
    if (WroteOrWould(outcome) || As<end::Declined>(outcome) != nullptr)
        return {};
    return "Could not remember the choice in the settings file " + QuotedName(settingsFile) + ": " +
           SettingReason(outcome) + ".";
}

} // namespace tarnwick
