/*
 * Puts questions to the user in modal Qt dialogs, each built for one call and gone when it
 * returns. Text comes in as UTF-8 and is converted before Qt shows it; a chosen file name goes
 * back through ProgramPath. Dismissing a dialog is an ordinary result, not an error: No or Cancel
 * from a question, an empty string from the file dialog.
 */
#include "window/qt_prompts.h"

#include "window/dialog_filter.h"
#include "window/local_path.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tarnwick
{

namespace
{

// The length goes along because a string_view need not end in a null.
QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

Answer QtMessageBox::Show(std::string_view text, Buttons buttons, Answer preset)
{
    QString shown = FromUtf8(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::NoIcon, caption_, shown, QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText); // a file name is never markup
    switch (buttons)
    {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return Answer::Ok;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(preset == Answer::No ? QMessageBox::No : QMessageBox::Yes);
        // Escape or closing the box means No, even where preset makes Yes the default.
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    case Buttons::SaveDiscardCancel:
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        // preset is not consulted here: Enter on the untouched box cancels, so it neither saves
        // nor discards.
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec())
        {
        case QMessageBox::Save:
            return Answer::Save;
        case QMessageBox::Discard:
            return Answer::Discard;
        default:
            return Answer::Cancel;
        }
    case Buttons::YesNoMerge:
    {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        QPushButton* merge = box.addButton(QStringLiteral("Merge"), QMessageBox::ActionRole);
        merge->setObjectName(QStringLiteral("mergeAnswer"));
        box.setDefaultButton(preset == Answer::No ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        box.exec();
        // Merge is not a standard button, so exec's result can't name it; the clicked button is
        // compared instead.
        if (box.clickedButton() == merge)
            return Answer::Merge;
        return box.clickedButton() == box.button(QMessageBox::Yes) ? Answer::Yes : Answer::No;
    }
    }
    return Answer::No;
}

std::string QtFileDialog::Show(const FileDialogRequest& request)
{
    QFileDialog dialog(parent_, FromUtf8(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Qt takes the filters as a list: "A (*.a);;B (*.b)" becomes two entries.
    dialog.setNameFilters(FromUtf8(ToQtFilter(request.filter)).split(QStringLiteral(";;")));
    if (!request.initialDir.empty())
        dialog.setDirectory(FromUtf8(request.initialDir));
    // Comes after setDirectory, since a relative name is looked up in the dialog's current
    // directory.
    dialog.selectFile(FromUtf8(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return ProgramPath(dialog.selectedFiles().constFirst());
}

} // namespace tarnwick
