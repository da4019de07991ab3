/*
 * Watches the descriptor that EndRequestDescriptor() returns and, when it turns readable, exits
 * the event loop with status 0. A negative descriptor means no watch is made.
 */
#include "EndRequests.h"

#include "EndRequestPipe.h"

#include <QCoreApplication>
#include <QSocketNotifier>

void EndOnRequest(QObject *Owner)
{
    const int Descriptor = EndRequestDescriptor();
    if (Descriptor < 0)
        return;
    auto *Notifier = new QSocketNotifier(Descriptor, QSocketNotifier::Read, Owner);
    QObject::connect(Notifier, &QSocketNotifier::activated, Owner, [Notifier] {
        // Once is enough: the loop ends with this request.
        Notifier->setEnabled(false);
        QCoreApplication::exit(0);
    });
}
