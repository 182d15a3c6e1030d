/*
 * Asks the user questions and file names through Qt widgets, and turns what was pressed or picked
 * back into the program's own types. A question's button set is looked up in one table and its
 * closing answer in a second function; the two must agree, since Show finds the escape button by
 * comparing answers. The file dialog gives back a path, or an empty string when nothing was
 * chosen.
 */
#include "window/qt_prompts.h"

#include "window/dialog_filter.h"
#include "window/local_path.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace tarnwick
{

namespace
{

QString FromUtf8(std::string_view text)
{
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

namespace
{

// A button of a question: its caption, '&' before its mnemonic, and the
// answer it gives.
struct AnswerButton
{
    const char* text;
    Answer answer;
    QMessageBox::ButtonRole role;
    const char* name;
};

std::vector<AnswerButton> ButtonsOf(Buttons buttons)
{
    const AnswerButton yes{"&Yes", Answer::Yes, QMessageBox::YesRole, "yesAnswer"};
    const AnswerButton no{"&No", Answer::No, QMessageBox::NoRole, "noAnswer"};
    const AnswerButton cancel{"&Cancel", Answer::Cancel, QMessageBox::RejectRole, "cancelAnswer"};
    switch (buttons)
    {
    case Buttons::Ok:
        return {{"&OK", Answer::Ok, QMessageBox::AcceptRole, "okAnswer"}};
    case Buttons::YesNo:
        return {yes, no};
    case Buttons::SaveDiscardCancel:
        return {{"&Save", Answer::Save, QMessageBox::AcceptRole, "saveAnswer"},
                {"&Discard", Answer::Discard, QMessageBox::DestructiveRole, "discardAnswer"},
                cancel};
    case Buttons::YesNoMerge:
        return {yes, no, {"&Merge", Answer::Merge, QMessageBox::ActionRole, "mergeAnswer"}};
    case Buttons::ReplaceAllSkipCancel:
        return {
            {"&Replace All", Answer::ReplaceAll, QMessageBox::AcceptRole, "replaceAllAnswer"},
            {"S&kip Existing", Answer::SkipExisting, QMessageBox::ActionRole, "skipExistingAnswer"},
            cancel};
    }
    // Reached only for a value outside the cases above; EscapeAnswer gives No for it as well, so
    // the box still has a button that closes it.
    return {no};
}

// The answer a box gives when it is closed without a button, and the one
// Enter presses.
Answer EscapeAnswer(Buttons buttons)
{
    switch (buttons)
    {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::SaveDiscardCancel:
    case Buttons::ReplaceAllSkipCancel:
        return Answer::Cancel;
    case Buttons::YesNo:
    case Buttons::YesNoMerge:
        break;
    }
    return Answer::No;
}

} // namespace

Answer QtMessageBox::Show(std::string_view text, Buttons buttons, Answer preset)
{
    QString shown = FromUtf8(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::NoIcon, caption_, shown, QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText); // a file name is never markup
    const Answer escape = EscapeAnswer(buttons);
    // Enter presses Cancel where there is one; on Yes and No the caller's
    // preset, No where Yes may lose something.
    const bool yesNo = buttons == Buttons::YesNo || buttons == Buttons::YesNoMerge;
    // On YesNo a preset of No gives No and any other preset, even Cancel, gives Yes. For the other
    // sets the preset is ignored: SaveDiscardCancel makes Cancel the default whatever the caller
    // passed.
    const Answer enter = yesNo ? (preset == Answer::No ? Answer::No : Answer::Yes) : escape;
    // Pairs each button with its answer, because the box reports a press as a button pointer.
    std::vector<std::pair<QPushButton*, Answer>> pressed;
    for (const AnswerButton& b : ButtonsOf(buttons))
    {
        QPushButton* button = box.addButton(QString::fromUtf8(b.text), b.role);
        button->setObjectName(QString::fromUtf8(b.name));
        if (b.answer == enter)
            box.setDefaultButton(button);
        if (b.answer == escape)
            box.setEscapeButton(button);
        pressed.emplace_back(button, b.answer);
    }
    // The result of exec is not used: with buttons added by addButton it doesn't tell which answer
    // was given, so clickedButton is asked instead.
    box.exec();
    for (const auto& [button, answer] : pressed)
    {
        if (box.clickedButton() == button)
            return answer;
    }
    return escape;
}

std::string QtFileDialog::Show(const FileDialogRequest& request)
{
    QFileDialog dialog(parent_, FromUtf8(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ToQtFilter gives one string with ";;" between the filters, while setNameFilters wants them
    // as a list.
    dialog.setNameFilters(FromUtf8(ToQtFilter(request.filter)).split(QStringLiteral(";;")));
    if (!request.initialDir.empty())
        dialog.setDirectory(FromUtf8(request.initialDir));
    // Comes after setDirectory, since a full path given here moves the dialog to that file's
    // folder.
    dialog.selectFile(FromUtf8(request.fileName));
    // The check for an empty list also guards constFirst, which must not be called on one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return ProgramPath(dialog.selectedFiles().constFirst());
}

} // namespace tarnwick
