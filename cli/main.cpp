#include <iostream>

int main() {
  std::cout << "orvandel-cli " ORVANDEL_VERSION "\n";
  return 0;
}
