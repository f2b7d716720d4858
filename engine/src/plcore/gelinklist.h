// gelinklist.h - intrusive circular doubly linked lists: a GeLink lives inside
// the listed object, a GeLinkList is the list head. Used for free-list blocks,
// the global list of free lists and the dirty-frame list.
#ifndef GELINKLIST_H
#define GELINKLIST_H

#include <cstddef>

struct GeLink
{
    GeLink *next;
    GeLink *prev;
};

struct GeLinkList
{
    GeLink link;
};

// An empty list points at itself.
inline void GeLinkListInitialize(GeLinkList *list)
{
    list->link.next = &list->link;
    list->link.prev = &list->link;
}

inline bool GeLinkListEmpty(const GeLinkList *list)
{
    return list->link.next == &list->link;
}

inline GeLink *GeLinkListGetFirstLLLink(GeLinkList *list)
{
    return list->link.next;
}

// The head's own link ends a walk from the first element.
inline GeLink *GeLinkListGetTerminator(GeLinkList *list)
{
    return &list->link;
}

inline void GeLinkListAddLLLink(GeLinkList *list, GeLink *link)
{
    link->next = list->link.next;
    link->prev = &list->link;
    list->link.next->prev = link;
    list->link.next = link;
}

inline void GeLinkListAddLLLinkAtEnd(GeLinkList *list, GeLink *link)
{
    link->prev = list->link.prev;
    link->next = &list->link;
    list->link.prev->next = link;
    list->link.prev = link;
}

inline void GeLLLinkRemove(GeLink *link)
{
    link->prev->next = link->next;
    link->next->prev = link->prev;
}

// The object that holds a link: GELLLINKGETDATA(link, GeFreeList, globalLink).
#define GELLLINKGETDATA(link, type, member) \
    ((type *)(((char *)(link)) - offsetof(type, member)))

#endif
