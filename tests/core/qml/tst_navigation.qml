import QtQuick
import QtTest
import Tavio

// Finding the navigation stack from an item: the one holding it, the item itself, else the first one
// below it, child by child, each child's subtree before the next.
Item {
    id: root

    Item {
        id: tree
        Item {
            id: firstChild // none in here
            Item { Item {} }
        }
        Item {
            id: secondChild
            Item {
                NavigationStack {
                    id: deepStack
                    Item {
                        id: insideDeep
                        NavigationStack { id: nestedStack }
                    }
                }
            }
        }
        Item {
            NavigationStack { id: laterStack }
        }
    }
    Item {
        id: bare
        Item { Item {} }
    }

    TestCase {
        name: "FindNavigationController"

        function test_search_data() {
            return [
                {tag: "first child has none, the second one two levels down", from: tree, found: deepStack},
                {tag: "the stack holding the item comes before one below it", from: insideDeep, found: deepStack},
                {tag: "a stack inside another finds the outer one", from: nestedStack, found: deepStack},
                {tag: "a stack holding nothing above finds itself", from: laterStack, found: laterStack},
                {tag: "none above, itself or below", from: bare, found: null},
                {tag: "no item", from: null, found: null}
            ]
        }
        function test_search(data) {
            compare(Navigation.findNavigationController(data.from), data.found)
        }
    }
}
