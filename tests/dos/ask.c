/* Asks two questions with line input (gets, through DOS) and writes the
   answers to ANSWERS.TXT in the current directory. */
#include <stdio.h>

int main()
{
  char name[80], card[80];
  FILE *f;

  printf("Install directory? ");
  if (gets(name) == 0) return 1;
  printf("Sound card (1-4)? ");
  if (gets(card) == 0) return 1;
  f = fopen("ANSWERS.TXT", "w");
  if (f == 0) return 1;
  fprintf(f, "dir=%s\ncard=%s\n", name, card);
  fclose(f);
  printf("Done.\n");
  return 0;
}
