#pragma once

/**
    Keeps the X errors of the plug-in's own display connection from the host's error handler.

    The framework looks up windows of other clients (the host's, a window manager's frames) that
    their owners may destroy between two of its requests, and asks for atoms a display without a
    window manager lacks. Such errors are harmless to it, and it tolerates them itself only in a
    stand-alone application: in a plug-in they reach the host's handler, and a GTK 2 host
    (Ardour) ends the whole process on any error it did not expect. So while the framework's
    display is open, a handler of ours sits before the host's: it drops the errors of that one
    connection and hands every other error to the handler it replaced, the host's own.

    Call on the message thread whenever a window is about to be made (it is the host's GUI
    thread, where the host's toolkit sets its own handlers). Does nothing where there is no X
    display. The handler itself runs on whichever thread reads an error.
*/
void keepOwnX11ErrorsFromHost();
