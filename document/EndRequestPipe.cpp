/*
 * Installs the end-request handlers on the first call only, then returns that same descriptor.
 */
#include "EndRequestPipe.h"

#include "SystemCalls.h"

int EndRequestDescriptor()
{
    static const int Reader = InstallEndRequestHandlers();
    return Reader;
}
