#include "main_class.h"

int main(int argc, char** argv)
{
    return MainClass::Main(argc, argv);
}
