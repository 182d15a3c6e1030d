// The message box and the open-file dialog on Qt's own widgets.
#pragma once

#include "window/controls.h"

#include <QString>

class QWidget;

namespace tarnwick
{

class QtMessageBox : public MessageBox
{
  public:
    QtMessageBox(QWidget* parent, QString caption) : parent_(parent), caption_(std::move(caption))
    {
    }
    Answer Show(std::string_view text, Buttons buttons, Answer preset = Answer::Yes) override;

  private:
    QWidget* parent_;
    QString caption_;
};

// Qt's own dialog rather than the desktop's: it accepts the name of a file
// that does not exist yet, which the destination needs.
class QtFileDialog : public OpenFileDialog
{
  public:
    explicit QtFileDialog(QWidget* parent) : parent_(parent) {}
    std::string Show(const FileDialogRequest& request) override;

  private:
    QWidget* parent_;
};

} // namespace tarnwick
