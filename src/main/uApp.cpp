#include "main/uApp.h"

#include "main/uMainDs.h"
#include "ui/uDebug.h"
#include "ui/uError.h"
#include "ui/uPanel.h"
#include "web/udmHttpCliThr.h"

void CreateTopLevelObjects() {
    fMainDs = new TfMainDs;
    fDebug = new TfDebug;
    dmHttpCli = new TdmHttpCli;
    fError = new TfError;
    fPanel = new TfPanel;
}

void DestroyTopLevelObjects() {
    delete fPanel;
    fPanel = nullptr;
    delete fError;
    fError = nullptr;
    delete dmHttpCli;
    dmHttpCli = nullptr;
    delete fDebug;
    fDebug = nullptr;
    delete fMainDs;
    fMainDs = nullptr;
}
