/*
 * Wraps Qt's file dialogs so they start in the documents folder, which is created first if it is
 * missing. The save dialog forces the given extension onto the chosen name. The open dialog gives
 * way to the test hook when one is set.
 */
#include "widgets/file_dialogs.h"

#include "settings/settings.h"
#include "widgets/message_box.h"

#include <QDir>
#include <QFileDialog>

namespace tallwick::ui {
namespace {

QString StartFolder() {
    const QString folder = DocumentsFolder();
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

QString WithExtension(const QString& fileName, const QString& extension) {
    // A name no longer than the extension always gets it added: with ".txt", "a.txt" stays as it
    // is, but ".txt" alone becomes ".txt.txt".
    if (fileName.size() <= extension.size() || !fileName.endsWith(extension, Qt::CaseSensitive)) {
        return fileName + extension;
    }
    return fileName;
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                        const QString& suggestedName, const QString& extension) {
    const QString chosen = QFileDialog::getSaveFileName(
                               parent, title, QDir(StartFolder()).filePath(suggestedName), filter)
                               .trimmed();
    // A cancelled dialog or an all-blank name gives an empty string, with no extension added.
    return chosen.isEmpty() ? QString() : WithExtension(chosen, extension);
}

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filter) {
    if (Prompts().chooseOpenFile) return Prompts().chooseOpenFile(title);
    return QFileDialog::getOpenFileName(parent, title, StartFolder(), filter);
}

}  // namespace tallwick::ui
