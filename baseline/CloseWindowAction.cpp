#include "baseline/CloseWindowAction.h"

#include "baseline/CloseGuard.h"

#include <QApplication>
#include <QWidget>

namespace qw {

CloseWindowAction CloseWindowAction::standard()
{
    return { [] {
        if (QWidget* window = QApplication::activeWindow())
            window->close();
    } };
}

CloseWindowAction CloseWindowAction::guarded()
{
    return { [] { CloseGuard::shared().closeKeyWindow(); } };
}

}  // namespace qw
