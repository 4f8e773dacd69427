/*
 * Connects the application's launch, open requests and quitting to one shared model. The model has
 * to be set before the launch callback runs, since without it no close question is installed.
 * Closing the window and quitting ask the same two questions, each naming its own action.
 */
#include "app/shell/AppDelegate.h"

#include "app/model/AppModel.h"
#include "app/screens/ExportSheets.h"
#include "app/shell/UpdateCommand.h"
#include "baseline/CloseGuard.h"

namespace qw {

namespace {

// The guarded pointer turns null by itself once the model is destroyed.
QPointer<AppModel>& modelSlot()
{
    static QPointer<AppModel> model;
    return model;
}

}  // namespace

AppModel* sharedModel()
{
    return modelSlot();
}

void setSharedModel(AppModel* model)
{
    modelSlot() = model;
}

void AppDelegate::started()
{
    if (!sharedModel())
        return;
    // The guard keeps this closure, so it holds a guarded pointer; with the model gone, closing is
    // allowed.
    QPointer<AppModel> model = sharedModel();
    CloseGuard::shared().setShouldClose([model] {
        return model
            ? model->confirmDiscard(EditGuard::Action::closeWindow)
                && model->confirmStopJobs(EditGuard::Action::closeWindow)
            : true;
    });
    // The export's progress sheet blocks the window, yet closing it asks as quitting does.
    CloseGuard::shared().setAsksOver(
        [](QWidget* modal) { return qobject_cast<ExportProgressSheet*>(modal) != nullptr; });
    // Scheduled update checks run from launch on.
    UpdateCommand::shared();
}

void AppDelegate::openUrls(const QList<QUrl>& urls)
{
    if (AppModel* model = sharedModel())
        model->openDropped(urls);
}

bool AppDelegate::quitRequested()
{
    AppModel* model = sharedModel();
    // Stopping jobs is asked about only after discarding was agreed to.
    return !model
        || (model->confirmDiscard(EditGuard::Action::quit)
            && model->confirmStopJobs(EditGuard::Action::quit));
}

void AppDelegate::quitting()
{
    if (AppModel* model = sharedModel())
        model->saveSettings();
}

}  // namespace qw
