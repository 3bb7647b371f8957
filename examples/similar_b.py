def average(numbers):
    acc = 0
    for n in numbers:
        acc = acc + n
    return acc / len(numbers)
