// The entry point. Arguments are ignored: the shell takes none.
#include "app/app.h"

int main() {
    pc::open_terminal();
    return BivertMain();
}
