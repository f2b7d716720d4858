// csingleton.h - the game's singletons: each class T that derives from
// CSingleton<T> registers its one object on construction and clears it on
// destruction, so any code reaches it through CSingleton<T>::GetInstance.
// Nothing creates an object on demand: before construction and after
// destruction the getter answers NULL; the last object constructed wins.
#ifndef GAME_COMMON_CSINGLETON_H
#define GAME_COMMON_CSINGLETON_H

template <class T>
class CSingleton
{
public:
    CSingleton() { ms_pInstance = this; }
    virtual ~CSingleton() { ms_pInstance = nullptr; }

    // The base is stored and cast here, once T is fully built: casting in the
    // constructor would name a T that does not exist yet.
    static T *GetInstance() { return static_cast<T *>(ms_pInstance); }

private:
    static CSingleton<T> *ms_pInstance;
};

template <class T>
CSingleton<T> *CSingleton<T>::ms_pInstance = nullptr;

#endif
