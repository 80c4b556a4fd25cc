#include "mdedit/md_dialogs.h"

#include <QPointer>
#include <QTimer>

bool CMdDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    // Once the loop runs, after what was queued at its start.
    QPointer<CMdDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        QTimer::singleShot(0, self, [self] {
            if (self && self->IsModal()) {
                self->EndDialog(IDCANCEL);
            }
        });
    });
    return true;
}
