// destroyanddelete.h - frees an object a screen made with new and Init:
// Destroy, delete, and the owner's pointer cleared, so that a second
// release (or one after a failed Init) does nothing.
#ifndef GAME_SRC_DESTROYANDDELETE_H
#define GAME_SRC_DESTROYANDDELETE_H

template <class T> void DestroyAndDelete(T *&object)
{
    if (object)
    {
        object->Destroy();
        delete object;
        object = nullptr;
    }
}

#endif
