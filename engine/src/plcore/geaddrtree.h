// geaddrtree.h - an intrusive balanced (AVL) tree whose nodes are ordered by
// their own addresses. The node lives inside the memory it stands for (a
// free-list block's header, a free block of the resident heap), so finding
// the block that holds an address, or the lowest free block that is large
// enough, takes one descent instead of a walk of every block. The tree
// allocates nothing.
//
// A tree may keep a summary in every node: the largest `value` of its
// subtree (the resident heap's free block sizes), so that a search can skip
// the subtrees that hold nothing large enough.
//
//   GeAddressTreeNode *root = NULL;           // an empty tree
//   _geAddressTreeInsert(&root, node, NULL);  // NULL: no summary
//   GeAddressTreeNode *holder = _geAddressTreeFloor(root, address);
//   _geAddressTreeRemove(&root, holder, NULL);
#ifndef GEADDRTREE_H
#define GEADDRTREE_H

#include "plcore/getypes.h"

struct GeAddressTreeNode
{
    GeAddressTreeNode *left;     // lower addresses
    GeAddressTreeNode *right;    // higher addresses
    GeInt32 height;              // of the subtree, a leaf 1
    GeUInt32 largest;            // the largest value in the subtree
};

// A node's value for the summary; a tree without summary passes NULL. Every
// call on one tree passes the same function.
typedef GeUInt32 (*GeAddressTreeValue)(const GeAddressTreeNode *node);

// Nodes looked at by every tree operation since the start: the measure of
// their cost that tests read.
extern GeUInt64 _geAddressTreeVisits;

void _geAddressTreeInsert(GeAddressTreeNode **root, GeAddressTreeNode *node,
                          GeAddressTreeValue value);
void _geAddressTreeRemove(GeAddressTreeNode **root, GeAddressTreeNode *node,
                          GeAddressTreeValue value);
// The node at the highest address not above address, or NULL.
GeAddressTreeNode *_geAddressTreeFloor(GeAddressTreeNode *root, const void *address);
// The node at the lowest address whose value is at least wanted, or NULL.
GeAddressTreeNode *_geAddressTreeFirstAtLeast(GeAddressTreeNode *root, GeUInt32 wanted,
                                              GeAddressTreeValue value);

#endif
